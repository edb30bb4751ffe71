/*
 * Edits the billing period, the allowance, the hours used and the ways a connection is noticed.
 * Most controls act on the engine at once, but the billing start and the allowance stay in working
 * members until Save hands them over in one call. changed_ notes that such a value was touched,
 * and Leave asks about saving only then. The used-time fields have a cycle of their own: Preset
 * unlocks them, Apply checks, sends and locks them, and Save runs both when needed. The dialog
 * listens to the meter while open, for its clock line.
 */
#include "meter/panel/dialogparam.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>

#include "meter/engine/detection.h"
#include "meter/engine/metermodel.h"
#include "meter/engine/modemprobe.h"
#include "meter/engine/sessionlog.h"
#include "meter/engine/settingkeys.h"
#include "meter/engine/settingsfile.h"
#include "meter/panel/dialogalerts.h"
#include "meter/panel/dialogbackup.h"
#include "meter/panel/dialogmain.h"
#include "meter/panel/dialogoption2.h"
#include "meter/resources/dialogparam.h"
#include "meter/resources/dialogparamids.h"
#include "platform/appwindow.h"
#include "platform/dialog.h"
#include "platform/messagebox.h"
#include "platform/networkconnections.h"
#include "platform/profile.h"
#include "platform/toplevelwindows.h"

namespace meter {

using namespace resources::dialogparam;
using platform::DialogWindow;

namespace {

constexpr const char* kMessageCaption = "Kronodex\xC2\xA9 Message";
// Both a line of the trigger list and the value the Trigger setting is compared with, so the text
// has to match exactly.
constexpr const char* kNoTrigger = "<None>";
constexpr std::array<const char*, 3> kBuiltInTriggers{"Trumpet Winsock", "Connected To Internet",
                                                      "Connected To Varnex"};
constexpr const char* kRiskyText =
    "This combination may result in instability.  Kronodex\xC2\xA9 will start upon obtaining an "
    "IP Address but will not stop until closed. Do you still want to continue?";
constexpr const char* kTitleTooLongText =
    "This window title is too long to serve as a trigger.\n(A trigger holds at most 127 bytes.)";
constexpr const char* kBadUsedTimeText =
    "Hours Used To Date must be whole numbers:\nhours 0 to 32767, minutes and seconds 0 to "
    "59.\n\nNothing has been changed.";

// The allowance's arrows wrap between these; Unlimited sets 24 hours a day.
constexpr int kFewestHours = 1;
// Bounds the arrows only. Unlimited goes beyond it, as 24 * 31 = 744 hours, while the arrows are
// greyed.
constexpr int kMostHours = 500;
constexpr int kDefaultHours = 35;
// Years the billing calendar handles: four digits in the date text, and a period
// start that the calendar time of the settings file can hold.
constexpr int kFirstYear = 1970;
constexpr int kLastYear = 9999;

// The three fields are locked and unlocked together through this list.
constexpr std::array<int, 3> kUsedFields{kUsedHours, kUsedMinutes, kUsedSeconds};

// A field of the hours used to date: blanks around digits; empty reads as 0.
std::optional<int> ParseUsedField(std::string_view text, int most) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return 0;
    }
    // A character other than a blank is known to exist here, so the search from the end finds one.
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit without reporting an error, so the
    // end is compared too: " 12 " gives 12, while "12h" and "1 2" are refused. A number too big
    // for int comes back as an error. The test for a minus sign also catches "-0", which the limit
    // alone would let through.
    if (error != std::errc() || end != text.data() + text.size() || text.front() == '-' ||
        value > most) {
        return std::nullopt;
    }
    return value;
}

// The working allowance after one arrow step (down: the left arrow).
int StepHours(int hours, bool down) {
    if (down) {
        if (hours > kMostHours) {
            return kMostHours;  // a value from a damaged file comes back into range
        }
        // Steps are 5 above five hours and 1 below, with 5 as the hinge both ways: down runs 10,
        // 5, 4 and up runs 4, 5, 10. That is why this test is > and the one for raising is >=.
        hours -= hours > 5 ? 5 : 1;
        // Wraps round: 1 lowered gives 500, and 500 raised gives 1.
        return hours < kFewestHours ? kMostHours : hours;
    }
    if (hours < kFewestHours) {
        return kFewestHours;
    }
    hours += hours >= 5 ? 5 : 1;
    return hours > kMostHours ? kFewestHours : hours;
}

int StepDay(int day, int daysInMonth, bool down) {
    if (down) {
        // The day may exceed the month's length after a month step. With day 31 in a month of 30,
        // the left arrow gives 30 and the right one gives 1.
        return day > daysInMonth ? daysInMonth : (day - 1 < 1 ? daysInMonth : day - 1);
    }
    return day < 1 ? 1 : (day + 1 > daysInMonth ? 1 : day + 1);
}

int StepMonth(int index, bool down) {
    // The index counts from 0, so it wraps between 0 and 11. The year is not carried along.
    return down ? (index - 1 < 0 ? 11 : index - 1) : (index + 1 > 11 ? 0 : index + 1);
}

int StepYear(int year, bool down) {
    // Stops at the ends instead of wrapping, and brings a stray value into range: a stored year of
    // 0 becomes 1970 with either arrow.
    return std::clamp(year + (down ? -1 : 1), kFirstYear, kLastYear);
}

// The dialog procedure of the parameter setup.
class DialogParamProc final : public platform::DialogBehaviour, public MeterListener {
public:
    DialogParamProc(MeterModel& meter, const SetupChildDialogs& children)
        : meter_(meter), children_(children) {}

    void onInit(DialogWindow& dialog) override;
    void onCommand(DialogWindow& dialog, int id, int notify) override;
    void onClose(DialogWindow& dialog) override { Close(dialog); }
    void onDestroy(DialogWindow&) override {
        // Ends the clock calls before the pointer they use is cleared.
        meter_.removeListener(*this);
        dialog_ = nullptr;
    }
    void clockTicked(platform::CalendarTime now) override {
        dialog_->setText(kClockLine, FormatDateText(now) + "\n");
    }

private:
    void FillTriggerList(DialogWindow& dialog);
    void ShowWorkingValues(DialogWindow& dialog);
    void SweepPorts(DialogWindow& dialog);
    void OnArrow(DialogWindow& dialog, int id, bool down);
    void TestModem(DialogWindow& dialog);
    void ShowUsedTime(DialogWindow& dialog);
    void Preset(DialogWindow& dialog);
    bool Apply(DialogWindow& dialog, bool saveCounters = true);
    void FreeTime(DialogWindow& dialog);
    void OnTriggerChosen(DialogWindow& dialog);
    void SelectStoredTrigger(DialogWindow& dialog);
    void OnSeekAddress(DialogWindow& dialog);
    void OnCarrierDetect(DialogWindow& dialog);
    bool RiskyCombinationAccepted(DialogWindow& dialog);
    void Leave(DialogWindow& dialog);
    bool Save(DialogWindow& dialog);
    void Close(DialogWindow& dialog);
    // Indexes the table unchecked, so month_ must stay within 0 to 11; onInit corrects the stored
    // value and StepMonth keeps to the range.
    int DaysInStartMonth() const { return meter_.months()[month_].days; }

    MeterModel& meter_;
    DialogWindow* dialog_ = nullptr;  // while open
    // A reference, so the set of child dialogs has to outlive this object.
    const SetupChildDialogs& children_;
    int month_ = 0;
    int day_ = 1;
    int year_ = 1995;
    int hours_ = kDefaultHours;
    // Set by the arrows and by a change of Unlimited, cleared by Save. Options that reach the
    // engine at once leave it alone.
    bool changed_ = false;
    bool usedTimeEdited_ = false;  // the user typed into the unlocked fields
    // The free-time flags as they stood before the child dialog was first opened; empty as long as
    // it has not been, and then answering No has nothing to put back.
    std::optional<FreeTimeModes> modeAtFirstFreeTime_;
};

void DialogParamProc::onInit(DialogWindow& dialog) {
    const auto& s = meter_.settings();
    FillTriggerList(dialog);

    // The fields stay locked until Preset, and Apply with them.
    for (const int id : kUsedFields) {
        dialog.setEnabled(id, false);
    }
    dialog.setEnabled(kApply, false);
    ShowUsedTime(dialog);

    dialog.setEnabled(kTestModem, !meter_.connected());
    dialog.setChecked(kSeekAddress, s.SeekAddress != 0);
    dialog.setChecked(kCarrierDetect, s.CarrierDetect != 0);
    // The choice is pieced together from two sources: the stored setting decides Always, and
    // otherwise the present state of the window tells Session Only from Never.
    dialog.setChecked(s.StayOnTop ? kAlways : (meter_.topmostNow() ? kSessionOnly : kNever), true);
    // Under Unlimited the allowance follows the length of the month, so stepping it by hand is
    // ruled out.
    if (s.NoTimeLimit) {
        dialog.setEnabled(kHoursArrows, false);
    }

    changed_ = false;
    // Needed before the listener is added, since clockTicked uses the pointer without a test.
    dialog_ = &dialog;
    meter_.addListener(*this);
    // Written here once so that the line shows the time before the first tick arrives.
    dialog.setText(kClockLine, FormatDateText(meter_.services().clock.now()) + "\n");

    month_ = ReadProfileInt16(settingkeys::iMonthIndex);
    if (month_ < 0 || month_ > 11) {
        month_ = 0;  // the month table shows January for it; work with what is shown
    }
    // Taken as stored, without a range check; the first arrow step brings a stray day into the
    // month.
    day_ = ReadProfileInt16(settingkeys::iDayOfMonth);
    // A fresh file has no allowance yet: show the one the meter counts against,
    // so that saving does not silently put another in its place.
    hours_ = ReadProfileInt16(settingkeys::iHourPerMonth, s.iHourPerMonth);
    year_ = ReadProfileInt16(settingkeys::iYear);
    ShowWorkingValues(dialog);
    // Needs month_ corrected as above, because the day count is looked up with it.
    meter_.setDaysInMonth(static_cast<std::int16_t>(DaysInStartMonth()));

    SweepPorts(dialog);
    dialog.centerOnDesktop();
}

void DialogParamProc::FillTriggerList(DialogWindow& dialog) {
    dialog.clearItems(kTrigger);
    dialog.addItem(kTrigger, meter_.settings().Trigger);
    dialog.addItem(kTrigger, kNoTrigger);
    for (const std::string& title : meter_.services().topWindows.titles()) {
        if (!title.empty()) {
            dialog.addItem(kTrigger, title);  // whole: a cut title would match nothing
        }
    }
    dialog.addItem(kTrigger, kTriggerSeparator);
    for (const char* title : kBuiltInTriggers) {
        dialog.addItem(kTrigger, title);
    }
    // The network links: the interfaces (ppp0, usb0, wwan0; loopback left out)
    // and the connections NetworkManager knows (a hotel's Wi-Fi, a mobile link).
    for (const std::string& title : LinkTriggerTitles(meter_.services())) {
        dialog.addItem(kTrigger, title);
    }
    auto* connections = meter_.services().connections;
    // A null service adds nothing. One that exists but is not available adds a line saying so,
    // which OnTriggerChosen does not accept as a choice.
    if (connections != nullptr && !connections->available()) {
        dialog.addItem(kTrigger, kNoConnectionManager);
    }
    dialog.setSelection(kTrigger, 0);
}

void DialogParamProc::ShowWorkingValues(DialogWindow& dialog) {
    dialog.setText(kMonth, meter_.months()[month_].name);
    dialog.setText(kDay, std::to_string(day_));
    dialog.setText(kHoursPerMonth, std::to_string(hours_));
    dialog.setText(kYear, std::to_string(year_));
}

void DialogParamProc::SweepPorts(DialogWindow& dialog) {
    meter_.sweepPorts();
    // All four are greyed first, then those the sweep lists are enabled, so a port that has gone
    // since the last sweep does not stay enabled.
    for (int n = 0; n < 4; ++n) {
        dialog.setEnabled(kCom1 + n, false);
    }
    for (const std::int16_t entry : meter_.portStatus()) {
        // Entries count from 0, so 0 enables kCom1; values outside 0 to 3 are passed over.
        if (entry >= 0 && entry < 4) {
            dialog.setEnabled(kCom1 + entry, true);
        }
    }
    const int port = meter_.settings().nComPort;
    for (int n = 1; n <= 4; ++n) {
        // The setting counts from 1, unlike the entries above: port 3 checks kCom1 + 2. A setting
        // outside 1 to 4 leaves all four clear.
        dialog.setChecked(kCom1 + n - 1, n == port);
    }
}

void DialogParamProc::onCommand(DialogWindow& dialog, int id, int notify) {
    // Works in two stages. Controls with notifications of their own are dealt with here and
    // return; what is left counts only when clicked.
    switch (id) {
        case kOk:
            Leave(dialog);
            return;
        case kDayArrows:
        case kMonthArrows:
        case kYearArrows:
        case kHoursArrows:
            changed_ = true;  // every arrow event counts, also one that changes nothing
            if (notify == platform::NotifyLineUp || notify == platform::NotifyLineDown) {
                // NotifyLineUp comes from the left arrow, which lowers the value, hence its use as
                // the down flag.
                OnArrow(dialog, id, notify == platform::NotifyLineUp);
            }
            return;
        case kUsedHours:
        case kUsedMinutes:
        case kUsedSeconds:
            if (notify == platform::NotifyEditChange) {
                // Tells Apply to read the fields instead of keeping the engine's count.
                usedTimeEdited_ = true;
            }
            return;
        case kTrigger:
            if (notify == platform::NotifySelChange) {
                OnTriggerChosen(dialog);
            }
            return;
        default:
            break;
    }
    if (notify != platform::NotifyClicked) {
        return;
    }
    switch (id) {
        case kAlways:
        case kSessionOnly:
        case kNever:
            meter_.chooseStayOnTop(id == kNever    ? StayOnTopChoice::Never
                                   : id == kAlways ? StayOnTopChoice::Always
                                                   : StayOnTopChoice::SessionOnly);
            break;
        case kCom1:
        case kCom2:
        case kCom3:
        case kCom4:
            // Relies on the four ids being consecutive: kCom3 gives port 3.
            meter_.choosePort(static_cast<std::int16_t>(id - kCom1 + 1));
            break;
        case kTestModem:
            TestModem(dialog);
            break;
        case kPreset:
            Preset(dialog);
            break;
        case kApply:
            Apply(dialog);
            break;
        case kFreeTime:
            FreeTime(dialog);
            break;
        case kBackupOptions:
            children_.backup(meter_);
            break;
        case kAlerts:
            // This entry of the set may be empty, and the button then does nothing. The backup and
            // free-time entries are called without such a test.
            if (children_.alerts) {
                children_.alerts(meter_);
            }
            break;
        case kSeekAddress:
            OnSeekAddress(dialog);
            break;
        case kCarrierDetect:
            OnCarrierDetect(dialog);
            break;
        case kSaveCommand:
            Save(dialog);
            break;
        default:
            break;  // Escape and the rest do nothing
    }
}

void DialogParamProc::OnArrow(DialogWindow& dialog, int id, bool down) {
    switch (id) {
        case kMonthArrows:
            month_ = StepMonth(month_, down);
            dialog.setText(kMonth, meter_.months()[month_].name);
            if (meter_.settings().NoTimeLimit) {
                // Keeps the allowance at 24 hours a day for the new month: 744 for 31 days, 720
                // for 30.
                hours_ = 24 * DaysInStartMonth();
                dialog.setText(kHoursPerMonth, std::to_string(hours_));
            }
            break;
        case kDayArrows:
            day_ = StepDay(day_, DaysInStartMonth(), down);
            dialog.setText(kDay, std::to_string(day_));
            break;
        case kYearArrows:
            year_ = StepYear(year_, down);
            // The table moves to the new year at once, so the next day step uses that year's month
            // lengths, which matters for February. Close puts the table back.
            meter_.setMonthTableYear(year_);
            dialog.setText(kYear, std::to_string(year_));
            break;
        case kHoursArrows:
            hours_ = StepHours(hours_, down);
            dialog.setText(kHoursPerMonth, std::to_string(hours_));
            break;
        default:
            break;
    }
}

void DialogParamProc::TestModem(DialogWindow& dialog) {
    // The probe runs to its end inside this method, so the busy cursor is set just around it and
    // is off again before a message box appears.
    dialog.setBusyCursor(true);
    const std::int16_t result = ProbeModemPort(meter_.services().serial, meter_.services().clock,
                                               meter_.settings().nComPort);
    dialog.setBusyCursor(false);
    auto& boxes = meter_.services().boxes;
    boxes.beep();
    if (result == kPortNotOpened) {
        boxes.showOwnedBy(
            dialog, "Could not open Com Port to test modem...\n(Com Port may already be in use!)",
            kMessageCaption, platform::MB_OK | platform::MB_ICONEXCLAMATION);
    } else if (result == kNoModemAnswered) {
        boxes.showOwnedBy(
            dialog,
            "Modem not responding on this port...\nTry another port and\nmake sure MODEM "
            "is ON!",
            kMessageCaption, platform::MB_OK | platform::MB_ICONEXCLAMATION);
    } else {
        // The result is an index from 0, so 0 is reported as Com1. The two failure values have
        // been sorted out before this.
        boxes.showOwnedBy(dialog, "Found a modem on Com" + std::to_string(result + 1) + "!",
                          kMessageCaption, platform::MB_OK | platform::MB_ICONASTERISK);
    }
}

void DialogParamProc::ShowUsedTime(DialogWindow& dialog) {
    const HmsTime& used = meter_.counters().cumulativeTime;
    dialog.setText(kUsedHours, std::to_string(used.hours));
    dialog.setText(kUsedMinutes, std::to_string(used.minutes));
    dialog.setText(kUsedSeconds, std::to_string(used.seconds));
}

// Unlocks the fields, showing the time used as the engine has it now: the
// values of the opening are stale while a session runs.
void DialogParamProc::Preset(DialogWindow& dialog) {
    // The state of this button doubles as the state of the lock: while it is enabled the fields
    // are locked, and Save goes by that.
    dialog.setEnabled(kPreset, false);
    ShowUsedTime(dialog);
    // From here on, typing alone makes Apply read the fields.
    usedTimeEdited_ = false;
    for (const int id : kUsedFields) {
        dialog.setEnabled(id, true);
    }
    dialog.setEnabled(kApply, true);
    dialog.setFocus(kUsedHours);
    dialog.setEditSelection(kUsedHours, 0, 4);
}

// Sets the time used (from the fields when the user edited them, else as the
// engine counts it) and the balance against the working allowance. Refuses, and
// changes nothing, what cannot be a time. Returns whether it applied.
bool DialogParamProc::Apply(DialogWindow& dialog, bool saveCounters) {
    // Stays empty when nothing was typed. A running session keeps counting while the fields are
    // open, so sending their untouched texts would put the count back to the moment of Preset.
    std::optional<HmsTime> used;
    if (usedTimeEdited_) {
        // These limits also keep the values within 16 bits, so the casts below lose nothing.
        const auto hours = ParseUsedField(dialog.text(kUsedHours), 32767);
        const auto minutes = ParseUsedField(dialog.text(kUsedMinutes), 59);
        const auto seconds = ParseUsedField(dialog.text(kUsedSeconds), 59);
        if (!hours || !minutes || !seconds) {
            meter_.services().boxes.showOwnedBy(dialog, kBadUsedTimeText, kMessageCaption,
                                                platform::MB_OK | platform::MB_ICONEXCLAMATION);
            // Goes to the first refused field in reading order. The fields stay unlocked and the
            // edit flag stays set, so the corrected text is read at the next attempt.
            dialog.setFocus(!hours ? kUsedHours : (!minutes ? kUsedMinutes : kUsedSeconds));
            return false;
        }
        used = HmsTime{static_cast<std::int16_t>(*hours), static_cast<std::int16_t>(*minutes),
                       static_cast<std::int16_t>(*seconds)};
    }
    // Saved at once (unless Save writes them with the billing keys); the main
    // display and the readout show the new figures (they listen).
    meter_.applyUsedTime(used, hours_, saveCounters);
    usedTimeEdited_ = false;
    // Shows what the engine holds after the call, which also tidies what was typed: a field left
    // empty reads 0.
    ShowUsedTime(dialog);
    for (const int id : kUsedFields) {
        dialog.setEnabled(id, false);
    }
    dialog.setEnabled(kApply, false);
    dialog.setEnabled(kPreset, true);
    return true;
}

void DialogParamProc::FreeTime(DialogWindow& dialog) {
    const auto& s = meter_.settings();
    if (!modeAtFirstFreeTime_) {
        modeAtFirstFreeTime_ = FreeTimeModes::Of(s);
    }
    // Copied by value, because s refers to the live settings and shows the new flag as soon as the
    // child dialog has changed it.
    const std::int16_t before = s.NoTimeLimit;
    children_.freeTime(meter_);
    // The allowance depends on Unlimited alone, so other free-time changes need nothing here.
    if (s.NoTimeLimit == before) {
        return;
    }
    changed_ = true;
    dialog.setEnabled(kHoursArrows, !s.NoTimeLimit);
    // Switching Unlimited on in a month of 30 days gives 720 hours. Switching it off gives the
    // default of 35, not the figure from before.
    hours_ = s.NoTimeLimit ? 24 * DaysInStartMonth() : kDefaultHours;
    dialog.setText(kHoursPerMonth, std::to_string(hours_));
}

void DialogParamProc::SelectStoredTrigger(DialogWindow& dialog) {
    const auto lines = dialog.items(kTrigger);
    const auto it = std::find(lines.begin(), lines.end(), meter_.settings().Trigger);
    // The first match wins. If the stored trigger is not in the list, the top line is selected.
    dialog.setSelection(kTrigger, it == lines.end() ? 0 : static_cast<int>(it - lines.begin()));
}

void DialogParamProc::OnTriggerChosen(DialogWindow& dialog) {
    const auto& s = meter_.settings();
    const int index = dialog.selection(kTrigger);
    const auto lines = dialog.items(kTrigger);
    // Covers a list with no selection, which would otherwise be used as an index.
    if (index < 0 || index >= static_cast<int>(lines.size())) {
        return;
    }
    const std::string& title = lines[static_cast<std::size_t>(index)];
    if (title == kTriggerSeparator || title == kNoConnectionManager) {
        SelectStoredTrigger(dialog);  // these lines name no window
        return;
    }
    // Counts bytes, not characters, so a title with accented letters reaches the limit with fewer
    // letters.
    if (title.size() > kTriggerSize - 1) {
        // Stored cut it would never match its window.
        meter_.services().boxes.beep();
        meter_.services().boxes.showOwnedBy(dialog, kTitleTooLongText, kMessageCaption,
                                            platform::MB_OK | platform::MB_ICONEXCLAMATION);
        SelectStoredTrigger(dialog);
        return;
    }
    // With no trigger and no carrier detection, the address would be the one sign of a connection
    // left. The question stands last in the condition, so it appears only when the rest holds.
    if (title == kNoTrigger && !s.CarrierDetect && s.SeekAddress &&
        !RiskyCombinationAccepted(dialog)) {
        SelectStoredTrigger(dialog);
        return;
    }
    meter_.chooseTrigger(title, SecondTrigger(title));
}

bool DialogParamProc::RiskyCombinationAccepted(DialogWindow& dialog) {
    meter_.services().boxes.beep();
    // Any answer but Yes counts as a refusal, and the callers then put their control back.
    return meter_.services().boxes.showOwnedBy(dialog, kRiskyText, kMessageCaption,
                                               platform::MB_YESNO | platform::MB_ICONHAND) ==
           platform::IDYES;
}

void DialogParamProc::OnSeekAddress(DialogWindow& dialog) {
    const auto& s = meter_.settings();
    // The box has already changed when the command arrives, so it shows the wish and not the old
    // state. A refusal below therefore has to clear it by hand.
    if (!dialog.isChecked(kSeekAddress)) {
        meter_.chooseOption(settingkeys::SeekAddress, false);
        return;
    }
    if (s.Trigger == kNoTrigger && !s.CarrierDetect && !RiskyCombinationAccepted(dialog)) {
        dialog.setChecked(kSeekAddress, false);
        meter_.chooseOption(settingkeys::SeekAddress, false);
        return;
    }
    meter_.chooseOption(settingkeys::SeekAddress, true);
}

void DialogParamProc::OnCarrierDetect(DialogWindow& dialog) {
    const auto& s = meter_.settings();
    // The reverse of OnSeekAddress: here switching off is what can lead to the risky combination,
    // so the question belongs to clearing the box, and a refusal ticks it again.
    if (dialog.isChecked(kCarrierDetect)) {
        meter_.chooseOption(settingkeys::CarrierDetect, true);
        return;
    }
    if (s.Trigger == kNoTrigger && s.SeekAddress && !RiskyCombinationAccepted(dialog)) {
        dialog.setChecked(kCarrierDetect, true);
        meter_.chooseOption(settingkeys::CarrierDetect, true);
        return;
    }
    meter_.chooseOption(settingkeys::CarrierDetect, false);
}

void DialogParamProc::Leave(DialogWindow& dialog) {
    if (!changed_) {
        Close(dialog);
        return;
    }
    // The second button, No, is the default, so pressing Enter at once leaves without saving.
    const int answer = meter_.services().boxes.showOwnedBy(
        dialog, "Parameters have changed...\nSave Before Exiting?", "Warning!",
        platform::MB_YESNOCANCEL | platform::MB_ICONEXCLAMATION | platform::MB_DEFBUTTON2);
    if (answer == platform::IDYES) {
        // When the hours used are refused, the dialog stays open with the focus on the field at
        // fault.
        if (Save(dialog)) {
            Close(dialog);
        }
        return;
    }
    if (answer == platform::IDNO) {
        // Nothing of this visit is kept: the free-time mode goes back as it was
        // before the first opening of the free-time dialog, all four flags,
        // also when a later opening brought Unlimited back to where it was.
        if (modeAtFirstFreeTime_) {
            meter_.setFreeTimeModes(*modeAtFirstFreeTime_);
        }
        Close(dialog);
    }
    // Cancel: stay, with everything as the dialog shows it.
}

// The save step: the time used and the balance, then the billing start and the
// allowance into the engine and the settings file. False when the fields used
// to date were refused (nothing is written then).
bool DialogParamProc::Save(DialogWindow& dialog) {
    // An enabled Preset means the fields are locked, so they are loaded afresh and Apply then
    // keeps the engine's count. Fields already unlocked skip this, as it would overwrite what the
    // user typed.
    if (dialog.isEnabled(kPreset)) {
        Preset(dialog);
    }
    if (!Apply(dialog, false)) {  // its counters go with the billing keys below
        return false;
    }
    // The order is day, month, year, days in that month, allowance. All are plain numbers, so two
    // swapped by mistake would still compile.
    meter_.saveBillingStart({static_cast<std::int16_t>(day_), static_cast<std::int16_t>(month_),
                             static_cast<std::int16_t>(year_),
                             static_cast<std::int16_t>(DaysInStartMonth()),
                             static_cast<std::int16_t>(hours_)});
    // Cleared only once the values are handed over; a refusal above leaves it set, and Leave will
    // ask again.
    changed_ = false;
    return true;
}

void DialogParamProc::Close(DialogWindow& dialog) {
    // The year arrows moved the engine's month table to the working year. Leaving returns it to
    // the year in the settings, whether or not the visit was saved.
    meter_.setMonthTableYear(meter_.settings().iYear);
    dialog.end(0);
}

}  // namespace

std::string SecondTrigger(std::string_view trigger) {
    constexpr std::string_view kPattern = "Connected To XXXX";
    std::size_t n = 0;
    // Counts the leading characters that occur anywhere in the pattern, in whatever order.
    // "Connected To Internet" gives 13, stopping at the I, and so yields "Internet"; "Trumpet
    // Winsock" stops at its second letter with 1 and yields <None>.
    while (n < trigger.size() && kPattern.find(trigger[n]) != std::string_view::npos) {
        ++n;
    }
    // Ten is the length of "Connected" with its blank. If every character matched, n equals the
    // size and substr returns an empty text without throwing.
    return n >= 10 ? std::string(trigger.substr(n)) : std::string(kNoTrigger);
}

int RunDialogParam(MeterModel& meter) {
    // The braced set is a temporary that lives until this return expression is finished. The
    // behaviour refers to it throughout, so the modal run has to end within the call.
    return RunDialogParam(meter, {RunDialogOption2, RunDialogBackup, RunDialogAlerts});
}

int RunDialogParam(MeterModel& meter, const SetupChildDialogs& children) {
    DialogParamProc behaviour(meter, children);
    return meter.services().dialogs.runModal(resources::DialogParam(), behaviour);
}

}  // namespace meter
