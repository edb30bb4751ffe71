#pragma once

// Control and command ids of "DialogBackup", the backup options.
namespace meter::resources::backupids {

inline constexpr int kOk = 1;
inline constexpr int kMinutes = 103;  // the interval, read-only
inline constexpr int kArrows = 104;   // vertical: upper lowers, lower raises

}  // namespace meter::resources::backupids
