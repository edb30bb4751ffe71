#pragma once

// Control ids of ProgressDialog.

namespace setup::resources {

inline constexpr int kProgressPhase = 103;
inline constexpr int kProgressItem = 104;
inline constexpr int kProgressMeter = 100;
inline constexpr int kProgressCancel = 2;
// A command with id 1 is taken as Cancel too.
inline constexpr int kProgressOkCommand = 1;

}  // namespace setup::resources
