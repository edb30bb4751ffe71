/*
 * Edits the free-time mode and its times through a working copy, o_, taken from the settings when
 * the behaviour is built. An edit alters the copy and Commit sends it whole to the model, so OK
 * has nothing to save. The FromTo and Daily flags follow their check boxes through ApplyFromTo and
 * ApplyDaily, which also grey the fields of a kind that is off. The arrows step the times with
 * StepQuarterHour.
 */
#include "meter/panel/dialogoption2.h"

#include <cstdio>
#include <string>

#include "meter/engine/metermodel.h"
#include "meter/resources/dialogoption2.h"
#include "meter/resources/dialogoption2ids.h"
#include "platform/dialog.h"

namespace meter {

namespace ids = resources::option2ids;
using platform::DialogWindow;

void StepQuarterHour(std::int16_t& hour, std::int16_t& minute, bool up) {
    // In int: a value read from a damaged file may sit at the end of the range.
    int h = hour;
    int m = minute + (up ? 15 : -15);
    // The carry sets the minute instead of subtracting 60, which brings odd values onto the
    // quarter: 10:45 and 10:35 both step up to 11:00, while 10:07 steps to 10:22.
    if (up && m > 45) {
        m = 0;
        ++h;
    } else if (!up && m < 0) {
        m = 45;
        --h;
    }
    // An hour beyond either end lands on the opposite one, so 23:45 up gives 0:00. A stored hour
    // of 99 becomes 0 with either arrow.
    if (h > 23) {
        h = 0;
    } else if (h < 0) {
        h = 23;
    }
    // Both values fit again: the hour is within 0 to 23, and the minute was either reset or moved
    // by 15 away from the end of the type's range it might have sat at.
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
    explicit DialogOption2Behaviour(MeterModel& model)
        : model_(model), o_(FreeTimeOptions::Of(model.settings())) {}

    void onInit(DialogWindow& dialog) override {
        // Greyed to begin with. The two boxes are enabled below in Free Time, and the labels
        // follow in ApplyFromTo and ApplyDaily.
        for (const int id :
             {ids::kFromLabel, ids::kToLabel, ids::kDailyLabel, ids::kFromTo, ids::kDaily}) {
            dialog.setEnabled(id, false);
        }
        ShowDailyTime(dialog);
        ShowWindowTimes(dialog);
        Commit();
        if (o_.modes.NoTimeLimit) {
            dialog.setChecked(ids::kUnlimited, true);
        }
        if (o_.modes.FreeTime) {
            dialog.setChecked(ids::kFreeTime, true);
            dialog.setEnabled(ids::kFromTo, true);
            dialog.setEnabled(ids::kDaily, true);
            // The boxes must take the stored flags before the two Apply calls below, because those
            // write the flags back from the boxes.
            dialog.setChecked(ids::kFromTo, o_.modes.FromTo != 0);
            dialog.setChecked(ids::kDaily, o_.modes.Daily != 0);
        }
        // Normal has no flag of its own; it is the state with both other modes at 0.
        if (!o_.modes.NoTimeLimit && !o_.modes.FreeTime) {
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
                if (IsStep(notify)) {
                    if (id == ids::kFromArrows) {
                        StepQuarterHour(o_.FromHour, o_.FromMinute, Raises(notify));
                    } else {
                        StepQuarterHour(o_.ToHour, o_.ToMinute, Raises(notify));
                    }
                }
                // Runs for any notification from the arrows; one that is not a step shows and
                // commits unchanged times.
                ShowWindowTimes(dialog);
                Commit();
                break;
            case ids::kDailyArrows:
                if (IsStep(notify)) {
                    StepQuarterHour(o_.DailyHour, o_.DailyMinute, Raises(notify));
                }
                ShowDailyTime(dialog);
                Commit();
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
        // Free Time leaves the marks as they stand. After Normal or Unlimited was chosen here both
        // are clear, so a kind has to be ticked anew.
        for (const int box : {ids::kFromTo, ids::kDaily}) {
            if (!freeTime) {
                dialog.setChecked(box, false);
            }
            dialog.setEnabled(box, freeTime);
        }
        // Each of these commits while the old mode flags are still in the copy. The Commit at the
        // end sends the finished set, so it has to come after both flags are assigned.
        ApplyFromTo(dialog);
        ApplyDaily(dialog);
        o_.modes.NoTimeLimit = noTimeLimit;
        o_.modes.FreeTime = freeTimeFlag;
        Commit();
    }

    void ApplyFromTo(DialogWindow& dialog) {
        // The box is the source of the flag, which lets the opening, a change of mode and a click
        // on the box share this method.
        o_.modes.FromTo = dialog.isChecked(ids::kFromTo) ? 1 : 0;
        Commit();
        for (const int id : {ids::kFromArrows, ids::kToArrows, ids::kFromHour, ids::kFromMinute,
                             ids::kToHour, ids::kToMinute, ids::kFromLabel, ids::kToLabel}) {
            dialog.setEnabled(id, o_.modes.FromTo != 0);
        }
    }

    void ApplyDaily(DialogWindow& dialog) {
        o_.modes.Daily = dialog.isChecked(ids::kDaily) ? 1 : 0;
        Commit();
        for (const int id :
             {ids::kDailyArrows, ids::kDailyHour, ids::kDailyMinute, ids::kDailyLabel}) {
            dialog.setEnabled(id, o_.modes.Daily != 0);
        }
    }

    void ShowWindowTimes(DialogWindow& dialog) {
        dialog.setText(ids::kFromMinute, TwoDigits(o_.FromMinute));
        dialog.setText(ids::kFromHour, TwoDigits(o_.FromHour));
        dialog.setText(ids::kToMinute, TwoDigits(o_.ToMinute));
        dialog.setText(ids::kToHour, TwoDigits(o_.ToHour));
    }

    void ShowDailyTime(DialogWindow& dialog) {
        dialog.setText(ids::kDailyMinute, TwoDigits(o_.DailyMinute));
        dialog.setText(ids::kDailyHour, TwoDigits(o_.DailyHour));
    }

    // The dialog's edits reach the meter as they are made.
    void Commit() { model_.setFreeTimeOptions(o_); }

    MeterModel& model_;
    // Read once and sent whole by Commit, so the values not being edited go along as they were
    // read.
    FreeTimeOptions o_;
};

}  // namespace

int RunDialogOption2(MeterModel& meter) {
    DialogOption2Behaviour behaviour(meter);
    return meter.services().dialogs.runModal(resources::DialogOption2(), behaviour);
}

}  // namespace meter
