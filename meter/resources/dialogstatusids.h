#pragma once

// Control and command ids of "DialogStatus", the summary of the options in force.
namespace meter::resources::statusids {

inline constexpr int kOk = 1;
inline constexpr int kHelp = 998;
inline constexpr int kAllowance = 600;
inline constexpr int kApplication = 601;
inline constexpr int kCarrierDetect = 602;
inline constexpr int kFromTo = 603;
inline constexpr int kSeekAddress = 604;
inline constexpr int kModem = 605;
inline constexpr int kStayOnTop = 606;
inline constexpr int kSessionDisplay = 610;
inline constexpr int kTimedBackup = 611;
inline constexpr int kDaily = 139;

}  // namespace meter::resources::statusids
