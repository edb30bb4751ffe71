#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace meter {

class MeterModel;

// The parameter setup, "DialogParam".
// Runs modally on top of the dialog that opens it; returns the dialog's result.
int RunDialogParam(MeterModel& meter);

// The dialogs the parameter setup opens: the free-time and the backup options,
// and the desktop alerts. Tests may stand in for them.
struct SetupChildDialogs {
    std::function<int(MeterModel&)> freeTime;
    std::function<int(MeterModel&)> backup;
    std::function<int(MeterModel&)> alerts;
};
int RunDialogParam(MeterModel& meter, const SetupChildDialogs& children);

// The built-in lines of the trigger list, after the separator.
inline constexpr const char* kTriggerSeparator = "--Hard Coded Selection Follows --";
// The last line of the trigger list when NetworkManager does not answer: its
// connections cannot be offered (nor watched) then.
inline constexpr const char* kNoConnectionManager =
    "--NetworkManager does not answer: no <connection> triggers--";

// The second trigger title that goes with a trigger: what follows a leading run
// of at least 10 characters of "Connected To XXXX" ("Connected To Varnex" gives
// "Varnex"), else "<None>".
std::string SecondTrigger(std::string_view trigger);

}  // namespace meter
