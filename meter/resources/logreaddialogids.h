#pragma once

// Control ids of the log viewer, "LogReadDialog".
namespace meter::resources::logread {

inline constexpr int kOk = 1;
inline constexpr int kLogText = 102;   // the multi-line text area
inline constexpr int kDateLine = 300;  // the clock line the session clock refreshes

}  // namespace meter::resources::logread
