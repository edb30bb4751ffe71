/*
 * Shows the session log in an editable modal dialog and writes the edited text back when the user
 * closes it and agrees to save. Loading keeps the file as it was read; saving reads the file again
 * and hands both reads and the edited text to PlanSave, which yields an outcome and the bytes to
 * write. Every step that can go wrong on the way out leaves the viewer open, so edits are lost
 * only by the user's choice.
 */
#include "meter/views/logreaddialog.h"

#include "meter/engine/metermodel.h"
#include "meter/engine/sessionlog.h"
#include "meter/resources/editmenuids.h"
#include "meter/resources/logreaddialog.h"
#include "meter/resources/logreaddialogids.h"
#include "meter/views/logfile.h"
#include "meter/views/replacefile.h"
#include "platform/diagnostics.h"
#include "platform/dialog.h"
#include "platform/messagebox.h"

namespace meter {

namespace {

using namespace resources::logread;
namespace menu = resources::editmenu;

constexpr long kNavy = 0x000080;  // 0xRRGGBB
constexpr long kCyan = 0x00FFFF;
// A log that grew while the viewer was open is read back whole at the save.
constexpr std::size_t kSaveReadLimit = std::size_t{64} << 20;

constexpr const char* kMessageCaption = "Message from Kronodex\xC2\xA9";
constexpr const char* kChangedText =
    "The data log file was changed by another program!\n"
    "Reload it and lose your changes?\n"
    "(No keeps the file as it is and closes the log.)";

// One object serves both the dialog's callbacks and the meter's clock ticks. The meter is handed a
// reference to it, so it must be off the listener list before it goes out of scope in
// RunLogReadDialog.
class LogReadDialogProc final : public platform::DialogBehaviour, public MeterListener {
public:
    explicit LogReadDialogProc(MeterModel& meter) : meter_(meter) {}

    void onInit(platform::DialogWindow& dialog) override {
        dialog.setControlColors(kLogText, kCyan, kNavy);
        dialog.setText(kDateLine, FormatDateText(meter_.services().clock.now()) + "\n");
        dialog_ = &dialog;
        // Registered only after dialog_ is set, because clockTicked uses that pointer without a
        // null check.
        meter_.addListener(*this);
        // Nothing is selected yet. onInitMenu sets these again each time the menu opens, except
        // Undo, which this class never enables.
        for (const int id : {menu::kCut, menu::kCopy, menu::kPaste, menu::kUndo, menu::kClear}) {
            dialog.setMenuItemEnabled(id, false);
        }
        dialog.setTextLimit(kLogText, kLogSaveLimit);
        load(dialog);
        dialog.centerOnDesktop();
    }

    void onInitMenu(platform::DialogWindow& dialog) override {
        // Equal ends mean a bare caret: 5 and 5 select nothing, 5 and 9 select four positions.
        const auto [start, end] = dialog.editSelection(kLogText);
        const EditMenuStates states = MenuStatesFor(end != start, dialog.clipboardHasText());
        dialog.setMenuItemEnabled(menu::kCut, states.cut);
        dialog.setMenuItemEnabled(menu::kCopy, states.copy);
        dialog.setMenuItemEnabled(menu::kClear, states.clear);
        dialog.setMenuItemEnabled(menu::kDeselectAll, states.deselectAll);
        dialog.setMenuItemEnabled(menu::kPaste, states.paste);
    }

    void onCommand(platform::DialogWindow& dialog, int id, int) override {
        switch (id) {
            case kOk:
                // The save question is asked in onClose, so OK requests a close instead of ending
                // the dialog itself.
                dialog.close();
                break;
            case menu::kCut:
                dialog.editCommand(kLogText, platform::EditCommand::Cut);
                break;
            case menu::kClear:
                dialog.editCommand(kLogText, platform::EditCommand::Clear);
                break;
            case menu::kCopy:
                dialog.editCommand(kLogText, platform::EditCommand::Copy);
                break;
            case menu::kPaste:
                dialog.editCommand(kLogText, platform::EditCommand::Paste);
                break;
            case menu::kSelectAll:
                dialog.setFocus(kLogText);
                dialog.setEditSelection(kLogText, 0, kSelectAllEnd);
                break;
            case menu::kDeselectAll:
                dialog.setEditSelection(kLogText, 0, 0);
                break;
            default:
                break;  // Escape (IDCANCEL) included: it does not close the viewer
        }
    }

    void onClose(platform::DialogWindow& dialog) override {
        // Any step other than AskToSave falls through and ends the dialog without writing, as does
        // the answer No.
        if (DecideClose(dialog.editModified(kLogText), saveBlocked_) == CloseStep::AskToSave) {
            const int answer = meter_.services().boxes.showOwnedBy(
                dialog, "Log data has changed!\nSave changes?", "Warning",
                platform::MB_YESNOCANCEL | platform::MB_ICONEXCLAMATION);
            if (answer == platform::IDCANCEL_BOX) {
                return;
            }
            // save also returns false after the user chose to reload; the viewer then stays open
            // on the newly read text.
            if (answer == platform::IDYES && !save(dialog)) {
                return;  // still open, the text as it was
            }
        }
        // Reached only when the dialog really ends: the early returns above keep the registration,
        // so the date line goes on ticking.
        meter_.removeListener(*this);
        dialog.end(0);
    }

    // Covers a dialog destroyed without passing through the end of onClose. After a normal close
    // the listener is already gone, so removing it twice must be harmless.
    void onDestroy(platform::DialogWindow&) override { meter_.removeListener(*this); }

    // The date line follows the session clock while the viewer is open.
    void clockTicked(platform::CalendarTime now) override {
        dialog_->setText(kDateLine, FormatDateText(now) + "\n");
    }

private:
    // The file into the text area, the caret at the start.
    void load(platform::DialogWindow& dialog) {
        loaded_ = ReadLogFile(meter_.logPath(), kLogLoadLimit);
        const LogView view = ViewOfLogFile(loaded_);
        saveBlocked_ = view.saveBlocked;
        dialog.setText(kLogText, view.text);
        dialog.setFocus(kLogText);
        dialog.setEditSelection(kLogText, 0, 0);
    }

    // Writes the text, and whatever the meter appended since the load, over the
    // log. Returns whether the viewer may close.
    bool save(platform::DialogWindow& dialog) {
        // The limit is 64 * 1,048,576 = 67,108,864 bytes, separate from the one used for loading.
        const LogFileRead now = ReadLogFile(meter_.logPath(), kSaveReadLimit);
        const SavePlan plan = PlanSave(loaded_, now, dialog.text(kLogText));
        if (plan.outcome == SaveOutcome::ChangedElsewhere) {
            const int answer = meter_.services().boxes.showOwnedBy(
                dialog, kChangedText, "Warning",
                platform::MB_YESNOCANCEL | platform::MB_ICONEXCLAMATION);
            if (answer == platform::IDYES) {
                load(dialog);
            }
            // Yes has reloaded the file and returns false, so the viewer stays open; No returns
            // true and closes without writing; Cancel returns false with the edits intact.
            return answer == platform::IDNO;
        }
        // Starts with the read's reason because an unreadable file skips ReplaceLogFile, which
        // would otherwise supply the error.
        std::string error = now.reason;
        if (plan.outcome == SaveOutcome::CannotRead ||
            !ReplaceLogFile(meter_.logPath(), plan.bytes, &error)) {
            // The detailed reason goes to standard error; the user sees only the fixed text.
            platform::ReportFailure("cannot save the log: " + error);
            meter_.ShowMessage(kMessageCaption, "Cannot open data log file!\n");
            return false;
        }
        return true;
    }

    MeterModel& meter_;
    platform::DialogWindow* dialog_ = nullptr;  // while open
    // The file as last loaded, the baseline PlanSave compares with the file at save time. A reload
    // replaces it.
    LogFileRead loaded_;
    bool saveBlocked_ = false;  // the text is not the file's: never saved over it
};

}  // namespace

int RunLogReadDialog(MeterModel& meter) {
    LogReadDialogProc proc(meter);
    return meter.services().dialogs.runModal(resources::LogReadDialog(), proc);
}

}  // namespace meter
