/*
 * Edits the free-time mode and its times directly in the engine's settings. The check boxes are
 * the source for FromTo and Daily: the two Apply methods read a box, store its flag and enable or
 * grey the controls that belong to it. Code that changes a box must therefore do so before calling
 * them. An arrow event steps the time, shows it and recomputes the derived minutes. OK only ends
 * the dialog; an opener that wants to undo the mode has to save the flags beforehand.
 */
#include "meter/panel/dialogoption2.h"

#include <cstdio>
#include <string>

#include "meter/engine/meter.h"
#include "meter/resources/dialogoption2.h"
#include "meter/resources/dialogoption2ids.h"
#include "platform/dialog.h"

namespace meter {

namespace ids = resources::option2ids;
using platform::DialogWindow;

FreeTimeModes FreeTimeModes::Of(const MeterSettings& settings) {
    // The values are matched by position, so their order must stay that of the struct's members.
    return {settings.NoTimeLimit, settings.FreeTime, settings.FromTo, settings.Daily};
}

void FreeTimeModes::RestoreInto(MeterSettings& settings) const {
    settings.NoTimeLimit = NoTimeLimit;
    settings.FreeTime = FreeTime;
    settings.FromTo = FromTo;
    settings.Daily = Daily;
}

void StepQuarterHour(std::int16_t& hour, std::int16_t& minute, bool up) {
    // In int: a value read from a damaged file may sit at the end of the range.
    int h = hour;
    // For example, 10:45 up makes 60, past 45, so it becomes 11:00. 10:40 up makes 55 and also
    // becomes 11:00. 10:10 down makes -5 and becomes 9:45.
    int m = minute + (up ? 15 : -15);
    if (up && m > 45) {
        m = 0;
        ++h;
    } else if (!up && m < 0) {
        m = 45;
        --h;
    }
    // Checked even when the minutes did not carry, so an hour outside the day is brought back by
    // any step: 40 becomes 0, and -3 becomes 23. In normal use 23:45 up gives 0:00 and 0:00 down
    // gives 23:45.
    if (h > 23) {
        h = 0;
    } else if (h < 0) {
        h = 23;
    }
    hour = static_cast<std::int16_t>(h);
    minute = static_cast<std::int16_t>(m);
}

namespace {

std::string TwoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2d", value);
    return text;
}

class DialogOption2Behaviour final : public platform::DialogBehaviour {
public:
    explicit DialogOption2Behaviour(Meter& meter) : s_(meter.settings) {}

    void onInit(DialogWindow& dialog) override {
        // Greyed to begin with; the steps below enable again what the stored mode needs.
        for (const int id :
             {ids::kFromLabel, ids::kToLabel, ids::kDailyLabel, ids::kFromTo, ids::kDaily}) {
            dialog.setEnabled(id, false);
        }
        ShowDailyTime(dialog);
        ShowWindowTimes(dialog);
        // Brings the derived minutes in line with the stored times before the user changes
        // anything.
        s_.ComputeFreeMinutes();
        if (s_.NoTimeLimit) {
            dialog.setChecked(ids::kUnlimited, true);
        }
        if (s_.FreeTime) {
            dialog.setChecked(ids::kFreeTime, true);
            dialog.setEnabled(ids::kFromTo, true);
            dialog.setEnabled(ids::kDaily, true);
            // The boxes must take the stored flags before the Apply calls below, which write the
            // flags back from the boxes; the other way round the stored choice would be lost.
            dialog.setChecked(ids::kFromTo, s_.FromTo != 0);
            dialog.setChecked(ids::kDaily, s_.Daily != 0);
        }
        if (!s_.NoTimeLimit && !s_.FreeTime) {
            dialog.setChecked(ids::kNormal, true);
        }
        // Both kinds follow their boxes: with Free Time off, both end up off.
        ApplyFromTo(dialog);
        ApplyDaily(dialog);
        dialog.centerOnDesktop();
    }

    void onCommand(DialogWindow& dialog, int id, int notify) override {
        switch (id) {
            case ids::kOk:
                dialog.end(0);
                break;
            case ids::kNormal:
                // The last two arguments are NoTimeLimit and FreeTime: Normal is 0 and 0,
                // Unlimited 1 and 0, Free Time 0 and 1, so a choice made here never sets both.
                ChooseMode(dialog, false, 0, 0);
                break;
            case ids::kUnlimited:
                ChooseMode(dialog, false, 1, 0);
                break;
            case ids::kFreeTime:
                ChooseMode(dialog, true, 0, 1);
                break;
            case ids::kFromTo:
                ApplyFromTo(dialog);
                break;
            case ids::kDaily:
                ApplyDaily(dialog);
                break;
            case ids::kFromArrows:
            case ids::kToArrows:
                // Other notifications change no time, but the texts and derived minutes are still
                // renewed.
                if (IsStep(notify)) {
                    if (id == ids::kFromArrows) {
                        StepQuarterHour(s_.FromHour, s_.FromMinute, Raises(notify));
                    } else {
                        StepQuarterHour(s_.ToHour, s_.ToMinute, Raises(notify));
                    }
                }
                ShowWindowTimes(dialog);
                s_.ComputeFreeMinutes();
                break;
            case ids::kDailyArrows:
                if (IsStep(notify)) {
                    // The daily amount is stepped like a time of day, so it too wraps from 23:45
                    // to 0:00.
                    StepQuarterHour(s_.DailyHour, s_.DailyMinute, Raises(notify));
                }
                ShowDailyTime(dialog);
                s_.ComputeFreeMinutes();
                break;
            default:
                break;  // Escape and the rest do nothing
        }
    }

private:
    // The first arrow of each pair (left, or upper) lowers the time.
    static bool IsStep(int notify) {
        return notify == platform::NotifyLineUp || notify == platform::NotifyLineDown;
    }
    static bool Raises(int notify) { return notify == platform::NotifyLineDown; }

    // Normal and Unlimited clear and grey both boxes; Free Time enables them as
    // they were. Then both kinds follow the boxes.
    void ChooseMode(DialogWindow& dialog, bool freeTime, std::int16_t noTimeLimit,
                    std::int16_t freeTimeFlag) {
        for (const int box : {ids::kFromTo, ids::kDaily}) {
            // For Free Time the checks are left alone, so only the enabled state changes.
            if (!freeTime) {
                dialog.setChecked(box, false);
            }
            dialog.setEnabled(box, freeTime);
        }
        // Has to follow the loop: with the boxes cleared, these calls set FromTo and Daily to 0
        // and grey their controls.
        ApplyFromTo(dialog);
        ApplyDaily(dialog);
        s_.NoTimeLimit = noTimeLimit;
        s_.FreeTime = freeTimeFlag;
    }

    void ApplyFromTo(DialogWindow& dialog) {
        // The flag is stored first because the loop below takes the enabled state from it.
        s_.FromTo = dialog.isChecked(ids::kFromTo) ? 1 : 0;
        for (const int id : {ids::kFromArrows, ids::kToArrows, ids::kFromHour, ids::kFromMinute,
                             ids::kToHour, ids::kToMinute, ids::kFromLabel, ids::kToLabel}) {
            dialog.setEnabled(id, s_.FromTo != 0);
        }
    }

    void ApplyDaily(DialogWindow& dialog) {
        s_.Daily = dialog.isChecked(ids::kDaily) ? 1 : 0;
        for (const int id :
             {ids::kDailyArrows, ids::kDailyHour, ids::kDailyMinute, ids::kDailyLabel}) {
            dialog.setEnabled(id, s_.Daily != 0);
        }
    }

    void ShowWindowTimes(DialogWindow& dialog) {
        dialog.setText(ids::kFromMinute, TwoDigits(s_.FromMinute));
        dialog.setText(ids::kFromHour, TwoDigits(s_.FromHour));
        dialog.setText(ids::kToMinute, TwoDigits(s_.ToMinute));
        dialog.setText(ids::kToHour, TwoDigits(s_.ToHour));
    }

    void ShowDailyTime(DialogWindow& dialog) {
        dialog.setText(ids::kDailyMinute, TwoDigits(s_.DailyMinute));
        dialog.setText(ids::kDailyHour, TwoDigits(s_.DailyHour));
    }

    // Refers to the engine's own settings, not a copy, so each change takes effect at once.
    MeterSettings& s_;
};

}  // namespace

int RunDialogOption2(Meter& meter) {
    DialogOption2Behaviour behaviour(meter);
    return meter.sys.dialogs.runModal(resources::DialogOption2(), behaviour);
}

}  // namespace meter
