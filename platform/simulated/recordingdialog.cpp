/*
 * Plays a user's actions on a windowless dialog. An action on a control checks it with usable,
 * changes the state where the action itself does so, and then sends the notification through
 * command, so the behaviour sees the new state. Keys take another path: stepKey and enterKey work
 * from the dialog template and a control index, and their result goes to deliver.
 */
#include "platform/simulated/recordingdialog.h"

#include <vector>

namespace platform {

// The base receives the address of ownClipboard_ before that member is constructed, so the base
// constructor may store the pointer but must not use the clipboard.
RecordingDialog::RecordingDialog(const DialogTemplate& dialogTemplate, DialogBehaviour& behaviour,
                                 Clipboard* clipboard)
    : WindowlessDialog(dialogTemplate, behaviour, clipboard ? clipboard : &ownClipboard_) {}

RecordingDialog::~RecordingDialog() {
    destroyModeless();  // while the dialog's own clipboard lives
}

bool RecordingDialog::lineUp(int id) {
    ControlState* control = usable(id);
    if (!control || control->kind != ControlKind::ArrowPair) {
        return false;
    }
    command(id, NotifyLineUp);
    return true;
}

bool RecordingDialog::lineDown(int id) {
    ControlState* control = usable(id);
    if (!control || control->kind != ControlKind::ArrowPair) {
        return false;
    }
    command(id, NotifyLineDown);
    return true;
}

bool RecordingDialog::insert(int id, std::string_view text) {
    ControlState* control = usable(id);
    if (!control || control->kind != ControlKind::Edit || (control->style & StyleReadOnly)) {
        return false;
    }
    return replaceSelection(*control, text, true);
}

bool RecordingDialog::openMenu() {
    if (ended() || state().menuItems.empty()) {
        return false;
    }
    behaviour().onInitMenu(*this);
    return true;
}

bool RecordingDialog::chooseMenuItem(int id) {
    // openMenu runs onInitMenu, which can disable the item or end the dialog, so both are checked
    // after it.
    if (!openMenu() || !isMenuItemEnabled(id) || ended()) {
        return false;
    }
    command(id, NotifyClicked);
    return true;
}

bool RecordingDialog::choose(int id, int index) {
    ControlState* control = usable(id);
    // A list of 3 items accepts the indexes 0 to 2.
    if (!control || !isListKind(control->kind) || index < 0 ||
        index >= static_cast<int>(control->items.size())) {
        return false;
    }
    // Set before the notification, so a handler that reads the selection gets the new line.
    control->selection = index;
    command(id, NotifySelChange);
    return true;
}

bool RecordingDialog::doubleClick(int id, int index) {
    ControlState* control = usable(id);
    if (!control || control->kind != ControlKind::ListBox) {
        return false;
    }
    if (control->selection != index && !choose(id, index)) {
        return false;
    }
    command(id, NotifyDoubleClick);
    return true;
}

bool RecordingDialog::pressKey(int id, StepKey key) {
    ControlState* control = usable(id);
    if (!control) {
        return false;
    }
    setFocus(id);
    const std::vector<ControlState>& controls = state().controls;
    // The pointer difference is the control's index. It holds while control points into this same
    // vector, so nothing since usable may have reallocated it.
    const auto index = static_cast<int>(control - controls.data());
    return deliver(stepKey(dialogTemplate(), index, key, [&controls](std::size_t i) {
        return controls[i].enabled && controls[i].visible;
    }));
}

bool RecordingDialog::pressEnter() {
    if (isModeless()) {
        return false;  // a modeless dialog has no dialog keyboard handling
    }
    const std::vector<ControlState>& controls = state().controls;
    const ControlState* focused = state().find(state().focus);
    const bool takesFocus = focused && focused->enabled && focused->visible;
    // -1 tells enterKey that no control with the focus can take the key.
    const int index = takesFocus ? static_cast<int>(focused - controls.data()) : -1;
    // Unlike in pressKey, the test here asks for enabled alone, so a hidden control passes it.
    return deliver(enterKey(dialogTemplate(), index,
                            [&controls](std::size_t i) { return controls[i].enabled; }));
}

bool RecordingDialog::scroll(int id, int topIndex) {
    ControlState* control = usable(id);
    if (!control || control->kind != ControlKind::ListBox) {
        return false;
    }
    setTopIndex(id, topIndex);
    command(id, NotifyScroll);
    return true;
}

}  // namespace platform
