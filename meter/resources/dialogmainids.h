#pragma once

// Control ids of the main display, "DialogMain".
namespace meter::resources::dialogmain {

enum : int {
    kMinimize = 1,           // default button "M&inimize": closes the display
    kBalance = 102,          // monthly balance, right-aligned
    kPresentRadio = 103,     // "Present Session:" chooses the readout's first line
    kReadLog = 104,          // "&Read Log"
    kPresent = 105,          // present session
    kDaily = 106,            // daily session
    kCumulative = 107,       // cumulative time of the billing period
    kStatistics = 108,       // "&Statistics"
    kDailyRadio = 109,       // "Daily Session:"
    kSetup = 114,            // "S&etup"
    kStatus = 115,           // "S&tatus"
    kDebitSign = 125,        // "-" in debit mode; stands before the picture button
    kAbout = 125,            // the picture button; shares the id with the sign
    kCumulativeLabel = 304,  // greyed while free time is in force
    kBalanceLabel = 305,     // greyed while free time is in force
    kHostName = 502,
    kHostAddress = 503,
    kConnectionStatus = 510,
};

// The pictures of the About button, up and pressed.
inline constexpr const char* kAboutPicture = "1125";

}  // namespace meter::resources::dialogmain
