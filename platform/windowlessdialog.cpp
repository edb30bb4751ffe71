/*
 * Runs a dialog with no screen behind it: user actions and program calls both change one
 * DialogSnapshot, and the behaviour object hears of events through its callbacks. User actions
 * look a control up with usable(), change its state first and then send a command, so the
 * behaviour reads the new state. The plain setters use find(), which reaches disabled and hidden
 * controls too, and send no command. The snapshot's controls, the template's controls and
 * radioGroup_ share one index order, on which radio groups and the Escape rule rely. After end()
 * no further command is delivered.
 */
#include "platform/windowlessdialog.h"

#include <algorithm>

#include "platform/asciitext.h"
#include "platform/dialogrules.h"

namespace platform {

namespace {

std::string upperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        c = upperAscii(c);
    }
    return upper;
}

bool isList(const ControlState& control) {
    return isListKind(control.kind);
}

bool isCheckable(const ControlState& control) {
    return isCheckableKind(control.kind);
}

// The key a property is kept under: "max", "value", "barcolor".
std::string propertyKey(GaugeProperty property) {
    switch (property) {
        case GaugeProperty::Max:
            return "max";
        case GaugeProperty::Value:
            return "value";
        case GaugeProperty::BarColor:
            return "barcolor";
        case GaugeProperty::None:
            break;
    }
    // An empty key stands for "no such property"; setProperty takes it as the sign to store
    // nothing.
    return {};
}

}  // namespace

const ControlState* DialogSnapshot::find(int id) const {
    for (const auto& control : controls) {
        // The id -1 matches nothing, even where a control carries it, as a ControlState does by
        // default.
        if (control.id == id && id != -1) {
            return &control;
        }
    }
    return nullptr;
}

std::string DialogSnapshot::text(int id) const {
    const ControlState* control = find(id);
    return control ? control->text : std::string();
}

// Copies the template but only refers to the behaviour, which must outlive the dialog because the
// destructor may still call onDestroy. The controls vector gets its full size here and is not
// resized later, so pointers from find() stay valid while callbacks run.
WindowlessDialog::WindowlessDialog(const DialogTemplate& dialogTemplate, DialogBehaviour& behaviour,
                                   Clipboard* clipboard)
    : template_(dialogTemplate),
      behaviour_(behaviour),
      clipboard_(clipboard),
      radioGroup_(radioGroups(dialogTemplate)) {
    state_.caption = template_.caption;
    for (const MenuPopupTemplate& popup : template_.menu.popups) {
        for (const MenuItemTemplate& item : popup.items) {
            // For a repeated id emplace keeps the first item's state and ignores the later ones.
            state_.menuItems.emplace(item.id, !item.grayed);
        }
    }
    for (const ControlTemplate& control : template_.controls) {
        ControlState made;
        made.id = control.id;
        made.kind = control.kind;
        made.style = control.style;
        // A list's text is read from its selected item, so the template's text is not taken over.
        made.text = isList(made) ? std::string() : control.text;
        made.enabled = !(control.style & StyleDisabled);
        if (isGaugeKind(control.kind)) {
            for (GaugeProperty property : kGaugeProperties) {
                made.properties[propertyKey(property)] = initialGaugeValue(control.kind, property);
            }
        } else if (control.kind == ControlKind::PictureButton) {
            made.pressedPicture = PressedPictureName(control.text);
        }
        state_.controls.push_back(std::move(made));
    }
}

ControlState* WindowlessDialog::find(int id) {
    // Casting const away is allowed here since state_ is itself a non-const member; the search
    // rule stays in one place.
    return const_cast<ControlState*>(state_.find(id));
}

// The gate for user actions: null unless the control exists, is enabled and visible, and the
// dialog has not ended.
ControlState* WindowlessDialog::usable(int id) {
    ControlState* control = find(id);
    return control && control->enabled && control->visible && !ended_ ? control : nullptr;
}

void WindowlessDialog::command(int id, int notify) {
    if (!ended_) {
        behaviour_.onCommand(*this, id, notify);
    }
}

// Checks one radio and clears the rest of its group. `radio` must be an element of
// state_.controls, not a copy, since its index is worked out from its address.
void WindowlessDialog::checkRadio(const ControlState& radio) {
    const auto index = static_cast<std::size_t>(&radio - state_.controls.data());
    for (std::size_t i = 0; i < state_.controls.size(); ++i) {
        // Controls outside any group have -1, and two of those must not count as sharing a group.
        if (radioGroup_[i] != -1 && radioGroup_[i] == radioGroup_[index]) {
            state_.controls[i].checked = i == index;
        }
    }
}

bool WindowlessDialog::click(int id) {
    ControlState* control = usable(id);
    if (!control || !isButtonKind(control->kind)) {
        return false;
    }
    if (control->kind == ControlKind::CheckBox) {
        control->checked = !control->checked;
    } else if (control->kind == ControlKind::Radio) {
        checkRadio(*control);
    }
    // The mark is already changed here, so isChecked() gives the new value inside onCommand. A
    // radio that was checked before still sends its command.
    command(id, NotifyClicked);
    return true;
}

bool WindowlessDialog::type(int id, std::string_view text) {
    ControlState* control = usable(id);
    if (!control || control->kind != ControlKind::Edit || (control->style & StyleReadOnly)) {
        return false;
    }
    std::string typed = (control->style & StyleUpperCase) ? upperCase(text) : std::string(text);
    // Typing stops at the text limit; each key beyond it beeps.
    if (control->textLimit >= 0 && typed.size() > static_cast<std::size_t>(control->textLimit)) {
        // With a limit of 5, "ABCDEFG" is kept as "ABCDE" and adds one beep; a limit of 0 keeps
        // nothing.
        typed.resize(static_cast<std::size_t>(control->textLimit));
        ++state_.beeps;
    }
    control->text = typed;
    control->modified = true;
    control->selectionStart = control->selectionEnd = static_cast<int>(typed.size());
    command(id, NotifyEditChange);
    return true;
}

// Puts `text` in place of the selection, or at the cursor when nothing is selected; an empty
// `text` deletes. Returns true only if all of it went in. Example: "ABCDE" with 1 to 3 selected
// and a limit of 6 keeps 3 bytes, so "WXYZ" has room for 3. Typed, it gives "AWXYDE" with the
// cursor at 4 and returns false; pasted, it changes nothing.
bool WindowlessDialog::replaceSelection(ControlState& edit, std::string_view text, bool typing) {
    // An upper-case field takes typed and pasted text in capitals alike.
    const std::string upper = (edit.style & StyleUpperCase) ? upperCase(text) : std::string();
    if (edit.style & StyleUpperCase) {
        // `text` now views `upper`, which therefore has to live until the replacement below is
        // done.
        text = upper;
    }
    // The selection may have been set backwards, so the ends are put in order before the lengths
    // are subtracted.
    const auto start = static_cast<std::size_t>(std::min(edit.selectionStart, edit.selectionEnd));
    const auto end = static_cast<std::size_t>(std::max(edit.selectionStart, edit.selectionEnd));
    const std::size_t kept = edit.text.size() - (end - start);
    bool whole = true;
    // Only what is added counts against the limit: deleting from a text the program
    // made longer than the limit is never refused.
    if (!text.empty() && edit.textLimit >= 0 &&
        kept + text.size() > static_cast<std::size_t>(edit.textLimit)) {
        // Typed keys go in until the limit; a paste that does not fit goes nowhere.
        ++state_.beeps;
        whole = false;
        // The inner min keeps the unsigned subtraction from wrapping when the kept text is already
        // over the limit: 10 bytes kept with a limit of 8 gives room 0.
        const std::size_t room = static_cast<std::size_t>(edit.textLimit) -
                                 std::min(kept, static_cast<std::size_t>(edit.textLimit));
        if (!typing || room == 0) {
            return false;
        }
        text = text.substr(0, room);
    }
    edit.text.replace(start, end - start, text);
    edit.selectionStart = edit.selectionEnd = static_cast<int>(start + text.size());
    edit.modified = true;
    // Sent last, so the behaviour finds the new text, cursor and modified flag in place.
    command(edit.id, NotifyEditChange);
    return whole;
}

// True means that a command was handed to the behaviour, whatever the behaviour did with it.
bool WindowlessDialog::deliver(KeyOutcome outcome) {
    if (ended_ || outcome.command == -1) {
        return false;
    }
    command(outcome.command, outcome.notify);
    return true;
}

bool WindowlessDialog::pressEscape() {
    if (modeless_) {
        return false;
    }
    // escapeKey asks by control index, which works because state_.controls was filled in template
    // order.
    return deliver(
        escapeKey(template_, [this](std::size_t i) { return state_.controls[i].enabled; }));
}

// Unlike typing, this applies neither the text limit nor capitals, clears the modified flag and
// sends no change command. Lists are left alone.
void WindowlessDialog::setText(int id, std::string_view text) {
    ControlState* control = find(id);
    if (control && !isList(*control)) {
        control->text = text;
        control->modified = false;
        control->selectionStart = control->selectionEnd = 0;
        if (control->kind == ControlKind::PictureButton) {
            // The pressed picture's name derives from the text, so it has to follow each change as
            // it does in the constructor.
            control->pressedPicture = PressedPictureName(text);
        }
    }
}

std::string WindowlessDialog::text(int id) const {
    const ControlState* control = state_.find(id);
    if (!control) {
        return {};
    }
    if (isList(*control)) {
        const int index = control->selection;
        // The index needs no upper check: setSelection admits valid ones only, addItem just
        // appends, and clearItems resets it to -1.
        return index >= 0 ? control->items[static_cast<std::size_t>(index)] : std::string();
    }
    return control->text;
}

void WindowlessDialog::setEnabled(int id, bool enabled) {
    if (ControlState* control = find(id)) {
        control->enabled = enabled;
    }
}

bool WindowlessDialog::isEnabled(int id) const {
    const ControlState* control = state_.find(id);
    return control && control->enabled;
}

void WindowlessDialog::setChecked(int id, bool checked) {
    ControlState* control = find(id);
    if (!control || !isCheckable(*control)) {
        return;
    }
    // Only checking a radio touches its group; unchecking one can leave the group with none
    // checked.
    if (control->kind == ControlKind::Radio && checked) {
        checkRadio(*control);
    } else {
        control->checked = checked;
    }
}

bool WindowlessDialog::isChecked(int id) const {
    const ControlState* control = state_.find(id);
    return control && control->checked;
}

void WindowlessDialog::setVisible(int id, bool visible) {
    if (ControlState* control = find(id)) {
        control->visible = visible;
    }
}

// Records the id without moving anything; a disabled or hidden control is accepted, a missing one
// leaves the focus as it was.
void WindowlessDialog::setFocus(int id) {
    if (find(id)) {
        state_.focus = id;
    }
}

void WindowlessDialog::clearItems(int id) {
    ControlState* control = find(id);
    if (control && isList(*control)) {
        control->items.clear();
        // The selection and top line must go with the items, or text() would index into an empty
        // list.
        control->selection = -1;
        control->topIndex = 0;
    }
}

void WindowlessDialog::addItem(int id, std::string_view text) {
    ControlState* control = find(id);
    if (control && isList(*control)) {
        control->items.emplace_back(text);
    }
}

std::vector<std::string> WindowlessDialog::items(int id) const {
    const ControlState* control = state_.find(id);
    return control ? control->items : std::vector<std::string>();
}

void WindowlessDialog::setSelection(int id, int index) {
    ControlState* control = find(id);
    if (control && isList(*control)) {
        // An index past the end clears the selection.
        const bool valid = index >= 0 && index < static_cast<int>(control->items.size());
        control->selection = valid ? index : -1;
    }
}

int WindowlessDialog::selection(int id) const {
    const ControlState* control = state_.find(id);
    return control ? control->selection : -1;
}

void WindowlessDialog::setProperty(int id, std::string_view name, long value) {
    ControlState* control = find(id);
    const std::string key =
        control ? propertyKey(gaugeProperty(control->kind, name)) : std::string();
    // Covers both a missing control and a name its kind does not have, so `control` is not null
    // inside.
    if (!key.empty()) {
        control->properties[key] = value;
    }
}

long WindowlessDialog::property(int id, std::string_view name) const {
    const ControlState* control = state_.find(id);
    if (!control) {
        return 0;
    }
    const auto it = control->properties.find(propertyKey(gaugeProperty(control->kind, name)));
    return it == control->properties.end() ? 0 : it->second;
}

// A negative `end` means the end of the text, so (0, -1) selects everything. Both ends are kept
// within the text, which replaceSelection needs for its byte positions; they may still be in
// reverse order.
void WindowlessDialog::setEditSelection(int id, int start, int end) {
    ControlState* control = find(id);
    if (!control || control->kind != ControlKind::Edit) {
        return;
    }
    const int length = static_cast<int>(control->text.size());
    control->selectionStart = std::clamp(start, 0, length);
    control->selectionEnd = end < 0 ? length : std::min(end, length);
}

std::pair<int, int> WindowlessDialog::editSelection(int id) const {
    const ControlState* control = state_.find(id);
    if (!control) {
        return {0, 0};
    }
    return {std::min(control->selectionStart, control->selectionEnd),
            std::max(control->selectionStart, control->selectionEnd)};
}

bool WindowlessDialog::editModified(int id) const {
    const ControlState* control = state_.find(id);
    return control && control->modified;
}

void WindowlessDialog::setEditModified(int id, bool modified) {
    if (ControlState* control = find(id)) {
        control->modified = modified;
    }
}

// Text already longer than the new limit is not cut; the limit counts only when input is added. A
// negative value means no limit.
void WindowlessDialog::setTextLimit(int id, int maxBytes) {
    if (ControlState* control = find(id)) {
        control->textLimit = maxBytes;
    }
}

// A program call, yet Cut, Clear and Paste change the text as the user would: the modified flag is
// set and NotifyEditChange sent. The control need not be enabled or visible, but a read-only one
// allows Copy alone.
void WindowlessDialog::editCommand(int id, EditCommand editCommand) {
    ControlState* control = find(id);
    if (!control || control->kind != ControlKind::Edit) {
        return;
    }
    const auto [start, end] = editSelection(id);
    const std::string selected = control->text.substr(static_cast<std::size_t>(start),
                                                      static_cast<std::size_t>(end - start));
    const bool readOnly = control->style & StyleReadOnly;
    switch (editCommand) {
        case EditCommand::Copy:
            if (!selected.empty() && clipboard_) {
                clipboard_->setText(selected);
            }
            break;
        case EditCommand::Cut:
            if (!selected.empty() && !readOnly && clipboard_) {
                clipboard_->setText(selected);
                replaceSelection(*control, "", false);
            }
            break;
        case EditCommand::Clear:
            if (!selected.empty() && !readOnly) {
                replaceSelection(*control, "", false);
            }
            break;
        case EditCommand::Paste:
            if (clipboardHasText() && !readOnly) {
                // clipboard_ is not null here, as clipboardHasText() checks it. Passing false
                // makes the paste go in whole or not at all.
                replaceSelection(*control, clipboard_->text(), false);
            }
            break;
    }
}

bool WindowlessDialog::clipboardHasText() const {
    return clipboard_ && clipboard_->hasText();
}

// Ids the template's menu lacks are ignored rather than added.
void WindowlessDialog::setMenuItemEnabled(int id, bool enabled) {
    const auto it = state_.menuItems.find(id);
    if (it != state_.menuItems.end()) {
        it->second = enabled;
    }
}

bool WindowlessDialog::isMenuItemEnabled(int id) const {
    const auto it = state_.menuItems.find(id);
    return it != state_.menuItems.end() && it->second;
}

void WindowlessDialog::setControlColors(int id, long textRgb, long backgroundRgb) {
    if (ControlState* control = find(id)) {
        control->textColor = textRgb;
        control->backgroundColor = backgroundRgb;
    }
}

void WindowlessDialog::setBusyCursor(bool busy) {
    // Only a change from off to on counts: true, true, false, true gives 2.
    if (busy && !state_.busyCursor) {
        ++state_.busyCursorShown;
    }
    state_.busyCursor = busy;
}

void WindowlessDialog::setCaption(std::string_view caption) {
    state_.caption = caption;
}

void WindowlessDialog::centerOnDesktop() {
    state_.centred = true;
}

// The first call fixes the result; later ones are ignored.
void WindowlessDialog::end(int result) {
    if (!ended_) {
        ended_ = true;
        result_ = result;
        state_.shown = false;
    }
}

WindowlessDialog::~WindowlessDialog() {
    destroyModeless();
}

void WindowlessDialog::destroyModeless() {
    if (modeless_ && !destroyed_) {
        // Set before the callbacks, so a nested call, or the destructor after a derived class's,
        // does not run them again.
        destroyed_ = true;
        behaviour_.onDestroy(*this);
        if (gone_) {
            gone_();
        }
    }
}

void WindowlessDialog::makeModeless(std::function<void()> gone) {
    modeless_ = true;
    gone_ = std::move(gone);
}

PixelSize WindowlessDialog::frameSize() const {
    // Multiplying before dividing drops only the final fraction: 200 x 100 units give 300 x 162
    // pixels.
    return {template_.width * 6 / 4, template_.height * 13 / 8};
}

void WindowlessDialog::moveTo(int x, int y) {
    state_.x = x;
    state_.y = y;
    state_.placed = true;
}

// onShow runs before the shown flag is set, so on a first showing isShown() is still false inside
// it. An ended dialog cannot be shown again.
void WindowlessDialog::show() {
    if (ended_) {
        return;
    }
    behaviour_.onShow(*this);
    state_.shown = true;
    ++state_.timesShown;
}

void WindowlessDialog::hide() {
    state_.shown = false;
}

void WindowlessDialog::setTabStop(int id, int dialogUnits) {
    if (ControlState* control = find(id)) {
        control->tabStop = dialogUnits;
    }
}

void WindowlessDialog::setTopIndex(int id, int index) {
    ControlState* control = find(id);
    // An index outside the items is ignored and the old top line stays, whereas setSelection would
    // clear the selection.
    if (control && index >= 0 && static_cast<std::size_t>(index) < control->items.size()) {
        control->topIndex = index;
    }
}

int WindowlessDialog::topIndex(int id) const {
    const ControlState* control = state_.find(id);
    return control ? control->topIndex : 0;
}

void WindowlessDialog::setHorizontalExtent(int id, int pixels) {
    if (ControlState* control = find(id)) {
        control->horizontalExtent = pixels;
    }
}

int WindowlessDialog::textWidth(int /*id*/, std::string_view text) const {
    // Counts bytes, not characters: "Hello" is 30 pixels wide, and a character stored in two bytes
    // takes 12.
    return static_cast<int>(text.size()) * 6;
}

// Only passes the request on; the dialog stays open unless onClose calls end().
void WindowlessDialog::close() {
    if (!ended_) {
        behaviour_.onClose(*this);
    }
}

}  // namespace platform
