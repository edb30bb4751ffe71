#pragma once

// Control and command ids of "DialogAlerts", the desktop alerts.
namespace meter::resources::alertsids {

inline constexpr int kOk = 1;
inline constexpr int kEnabled = 101;      // "&Show desktop alerts": [Alerts] Enabled
inline constexpr int kLowBalance = 102;   // the balance falling below the minutes of 103
inline constexpr int kLowMinutes = 103;   // read-only, stepped by 104
inline constexpr int kLowArrows = 104;    // left lowers, right raises
inline constexpr int kDebit = 105;        // debit beginning
inline constexpr int kFreeEnding = 106;   // free time ending within the minutes of 107
inline constexpr int kFreeMinutes = 107;  // read-only, stepped by 108
inline constexpr int kFreeArrows = 108;
inline constexpr int kPace = 109;       // the allowance running out before the period ends
inline constexpr int kLowLabel = 110;   // "minutes" after 103
inline constexpr int kFreeLabel = 111;  // "minutes" after 107
inline constexpr int kPaceNote = 112;   // the pace alert's second line

}  // namespace meter::resources::alertsids
