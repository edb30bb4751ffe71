#pragma once

// Control and command ids of the parameter setup, "DialogParam".
namespace meter::resources::dialogparam {

enum : int {
    kOk = 1,               // OK picture button: leaves the dialog
    kHoursPerMonth = 111,  // working allowance in hours
    kMonth = 112,          // start month, by name
    kUsedHours = 113,      // hours used to date
    kDay = 114,            // start day
    kDayArrows = 115,
    kMonthArrows = 116,
    kBackupOptions = 117,  // "&Backup Options"
    kHoursArrows = 118,
    kSeekAddress = 119,  // "Seek IP Address"
    kYear = 120,         // start year, centred
    kYearArrows = 121,
    kAlways = 123,       // Stay On Top: "Always"
    kSessionOnly = 124,  // "Session Only"
    kNever = 125,        // "Never"
    kCom1 = 126,         // "Com1" .. "Com4" are kCom1 .. kCom1 + 3
    kCom2 = 127,
    kCom3 = 128,
    kCom4 = 129,
    kTestModem = 130,  // "&Test Modem"
    kUsedMinutes = 132,
    kUsedSeconds = 133,
    kPreset = 134,         // "&Preset": unlocks the fields used to date
    kApply = 135,          // "&Apply"
    kFreeTime = 136,       // "&Free Time..."
    kTrigger = 137,        // drop-down list of window titles
    kCarrierDetect = 139,  // "&Carrier Detect"
    kAlerts = 140,         // "A&lerts...": the desktop alerts
    kClockLine = 300,      // the current date and time, rewritten every tick
    kSaveCommand = 205,    // internal: the save step of leaving with Yes
};

}  // namespace meter::resources::dialogparam
