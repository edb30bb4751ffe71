#pragma once

// Control ids of the crash-recovery message, "DialogUpdate".
namespace meter::resources::dialogupdate {

inline constexpr int kOk = 1;                       // "&Ok": logs off with the estimate
inline constexpr int kBackupIntervalControl = 611;  // "10 minute(s)"
inline constexpr int kEstimatedEndControl = 621;    // the LogOFF time from the backup
inline constexpr int kLogOnControl = 622;           // the interrupted session's LogON

}  // namespace meter::resources::dialogupdate
