#pragma once

#include <string_view>

#include "platform/dialog.h"
#include "platform/dialogrules.h"
#include "platform/simulated/simulatedclipboard.h"
#include "platform/windowlessdialog.h"

namespace platform {

// A dialog for tests: a windowless dialog whose state a test reads (state(),
// control()) and which takes every action a user has, reaching the behaviour as
// the Qt face would deliver them.
class RecordingDialog final : public WindowlessDialog {
public:
    // Edit commands use `clipboard`, or a clipboard of the dialog's own when null.
    RecordingDialog(const DialogTemplate& dialogTemplate, DialogBehaviour& behaviour,
                    Clipboard* clipboard = nullptr);
    ~RecordingDialog() override;
    RecordingDialog(const RecordingDialog&) = delete;
    RecordingDialog& operator=(const RecordingDialog&) = delete;

    // User actions beyond those of every windowless dialog (click, type,
    // pressEscape). Each does nothing and returns false when the control is
    // missing, disabled or hidden, or the dialog has ended.
    bool lineUp(int id);
    bool lineDown(int id);
    // Types at the caret of an edit, replacing its selection; the caret follows.
    // What goes beyond the edit's text limit is refused with a beep (and false).
    bool insert(int id, std::string_view text);
    // Opens the menu bar (onInitMenu); choosing an item opens it first, and an
    // item that is then unavailable does nothing.
    bool openMenu();
    bool chooseMenuItem(int id);
    bool choose(int id, int index);  // selects a list line
    bool doubleClick(int id, int index);
    // Scrolls a list so that `topIndex` is its first line, as its scroll bar does.
    bool scroll(int id, int topIndex);
    // Enter: the focused push button, else the default one (or id 1).
    bool pressEnter();
    // Up or Down in the control `id`, which takes the focus: the arrow pair that
    // serves it steps (false when none does).
    bool pressKey(int id, StepKey key);

private:
    SimulatedClipboard ownClipboard_;
};

}  // namespace platform
