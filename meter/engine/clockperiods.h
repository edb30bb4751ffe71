#pragma once

namespace meter {

// The session clock's tick: every 15 s, every second while the main display is open.
inline constexpr unsigned kClockPeriodMs = 15000;
inline constexpr unsigned kClockPeriodOpenMs = 1000;

}  // namespace meter
