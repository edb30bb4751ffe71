#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace meter {

class Meter;

// The parameter setup, "DialogParam".
// Runs modally on top of the dialog that opens it; returns the dialog's result.
int RunDialogParam(Meter& meter);

// The dialogs the parameter setup opens: the free-time and the backup options,
// and the desktop alerts. Tests may stand in for them.
struct SetupChildDialogs {
    std::function<int(Meter&)> freeTime;
    std::function<int(Meter&)> backup;
    std::function<int(Meter&)> alerts;
};
int RunDialogParam(Meter& meter, const SetupChildDialogs& children);

// The built-in lines of the trigger list, after the separator.
inline constexpr const char* kTriggerSeparator = "--Hard Coded Selection Follows --";

// The second trigger title that goes with a trigger: what follows a leading run
// of at least 10 characters of "Connected To XXXX" ("Connected To Varnex" gives
// "Varnex"), else "<None>".
std::string SecondTrigger(std::string_view trigger);

}  // namespace meter
