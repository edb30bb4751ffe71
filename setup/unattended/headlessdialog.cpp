/*
 * Keeps a dialog's controls, menu items and result in memory and passes events to its
 * DialogBehaviour, with no window behind them. User actions (click, type, pressEscape) change the
 * state first and then send a command, so the behaviour's handler reads the new values. The
 * setters used by the behaviour mostly change state silently. Once end has run, no further
 * command, close or show reaches the behaviour.
 */
#include "setup/unattended/headlessdialog.h"

#include <algorithm>

#include "platform/asciitext.h"

namespace setup {

using platform::ControlKind;

// Controls are copied in template order, and that order must stay: radioGroup_ and the callback
// given to escapeKey address controls_ by the same index.
HeadlessDialog::HeadlessDialog(const platform::DialogTemplate& dialogTemplate,
                               platform::DialogBehaviour& behaviour, bool modeless)
    : template_(dialogTemplate),
      behaviour_(behaviour),
      radioGroup_(platform::radioGroups(dialogTemplate)),
      modeless_(modeless) {
    for (const platform::MenuPopupTemplate& popup : template_.menu.popups) {
        for (const platform::MenuItemTemplate& item : popup.items) {
            menuItems_.emplace(item.id, !item.grayed);
        }
    }
    for (const platform::ControlTemplate& control : template_.controls) {
        Control made;
        made.id = control.id;
        made.kind = control.kind;
        made.style = control.style;
        // A list reports its selected item as its text, so the template's text is not kept for it.
        made.text = platform::isListKind(control.kind) ? std::string() : control.text;
        made.enabled = !(control.style & platform::StyleDisabled);
        if (platform::isGaugeKind(control.kind)) {
            for (const platform::GaugeProperty property : platform::kGaugeProperties) {
                made.properties[property] = platform::initialGaugeValue(control.kind, property);
            }
        }
        controls_.push_back(std::move(made));
    }
}

HeadlessDialog::~HeadlessDialog() {
    // Only a modeless dialog reports its own destruction. For a modal one
    // UnattendedDialogHost::runModal calls onDestroy, and doing it here too would run it twice.
    if (modeless_) {
        behaviour_.onDestroy(*this);
    }
}

const HeadlessDialog::Control* HeadlessDialog::find(int id) const {
    // An id of -1 is never looked up, so controls carrying it cannot be reached by id. Among
    // controls sharing another id, the first in template order is found.
    if (id == -1) {
        return nullptr;
    }
    const auto it = std::find_if(controls_.begin(), controls_.end(),
                                 [id](const Control& control) { return control.id == id; });
    return it == controls_.end() ? nullptr : &*it;
}

HeadlessDialog::Control* HeadlessDialog::find(int id) {
    return const_cast<Control*>(std::as_const(*this).find(id));
}

// Gate for click and type: a control that is disabled, hidden or in an ended dialog cannot be
// operated. The setters go through find instead, so the behaviour can still change such a control.
HeadlessDialog::Control* HeadlessDialog::usable(int id) {
    Control* control = find(id);
    return control && control->enabled && control->visible && !ended_ ? control : nullptr;
}

void HeadlessDialog::command(int id, int notify) {
    if (!ended_) {
        behaviour_.onCommand(*this, id, notify);
    }
}

// `radio` must be an element of controls_, because its index is worked out from its address. With
// groups {-1, 0, 0, 1}, checking index 2 clears index 1 and leaves 0 and 3 alone. A radio whose
// group is -1 is left unchanged.
void HeadlessDialog::checkRadio(const Control& radio) {
    const auto index = static_cast<std::size_t>(&radio - controls_.data());
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (radioGroup_[i] != -1 && radioGroup_[i] == radioGroup_[index]) {
            controls_[i].checked = i == index;
        }
    }
}

bool HeadlessDialog::click(int id) {
    Control* control = usable(id);
    if (!control || !platform::isButtonKind(control->kind)) {
        return false;
    }
    if (control->kind == ControlKind::CheckBox) {
        control->checked = !control->checked;
    } else if (control->kind == ControlKind::Radio) {
        checkRadio(*control);
    }
    // Sent after the check state has changed, so a handler calling isChecked sees the new state.
    // The control pointer is not used again, as the handler may do anything to the dialog.
    command(id, platform::NotifyClicked);
    return true;
}

// Replaces the whole text rather than inserting at the selection. Upper-casing comes first, then
// the cut to the limit: "abcdef" in an upper-case field limited to 3 is stored as "ABC", with the
// caret at 3. The limit counts bytes, and a negative one means none.
bool HeadlessDialog::type(int id, std::string_view text) {
    Control* control = usable(id);
    if (!control || control->kind != ControlKind::Edit ||
        (control->style & platform::StyleReadOnly)) {
        return false;
    }
    std::string typed(text);
    if (control->style & platform::StyleUpperCase) {
        for (char& c : typed) {
            c = platform::upperAscii(c);
        }
    }
    if (control->textLimit >= 0 && typed.size() > static_cast<std::size_t>(control->textLimit)) {
        typed.resize(static_cast<std::size_t>(control->textLimit));
    }
    control->text = typed;
    control->modified = true;
    control->selectionStart = control->selectionEnd = static_cast<int>(typed.size());
    command(id, platform::NotifyEditChange);
    return true;
}

// True means that a command was sent, not that the dialog has ended; the behaviour may ignore it,
// so the caller must still check ended().
bool HeadlessDialog::pressEscape() {
    if (modeless_ || ended_) {
        return false;
    }
    const platform::KeyOutcome outcome =
        platform::escapeKey(template_, [this](std::size_t i) { return controls_[i].enabled; });
    if (outcome.command == -1) {
        return false;
    }
    command(outcome.command, outcome.notify);
    return true;
}

// Unlike type, this sends no change command and clears the modified mark, so a handler can set a
// field without triggering itself. Neither the text limit nor upper-casing is applied.
void HeadlessDialog::setText(int id, std::string_view text) {
    Control* control = find(id);
    if (control && !platform::isListKind(control->kind)) {
        control->text = text;
        control->modified = false;
        control->selectionStart = control->selectionEnd = 0;
    }
}

std::string HeadlessDialog::text(int id) const {
    const Control* control = find(id);
    if (!control) {
        return {};
    }
    if (platform::isListKind(control->kind)) {
        // setSelection and clearItems keep the selection either -1 or a valid index, which this
        // lookup relies on.
        return control->selection >= 0
                   ? control->items[static_cast<std::size_t>(control->selection)]
                   : std::string();
    }
    return control->text;
}

void HeadlessDialog::setEnabled(int id, bool enabled) {
    if (Control* control = find(id)) {
        control->enabled = enabled;
    }
}

bool HeadlessDialog::isEnabled(int id) const {
    const Control* control = find(id);
    return control && control->enabled;
}

void HeadlessDialog::setChecked(int id, bool checked) {
    Control* control = find(id);
    if (!control || !platform::isCheckableKind(control->kind)) {
        return;
    }
    // Checking a radio must clear the others in its group; unchecking one touches only itself and
    // may leave the group with none checked.
    if (control->kind == ControlKind::Radio && checked) {
        checkRadio(*control);
    } else {
        control->checked = checked;
    }
}

bool HeadlessDialog::isChecked(int id) const {
    const Control* control = find(id);
    return control && control->checked;
}

void HeadlessDialog::setVisible(int id, bool visible) {
    if (Control* control = find(id)) {
        control->visible = visible;
    }
}

// No focus is tracked, so the request has no effect.
void HeadlessDialog::setFocus(int) {}

void HeadlessDialog::clearItems(int id) {
    Control* control = find(id);
    if (control && platform::isListKind(control->kind)) {
        control->items.clear();
        // Both positions refer to the removed items; a selection left behind would make text()
        // read past the end of the list.
        control->selection = -1;
        control->topIndex = 0;
    }
}

void HeadlessDialog::addItem(int id, std::string_view text) {
    Control* control = find(id);
    if (control && platform::isListKind(control->kind)) {
        control->items.emplace_back(text);
    }
}

std::vector<std::string> HeadlessDialog::items(int id) const {
    const Control* control = find(id);
    return control ? control->items : std::vector<std::string>();
}

void HeadlessDialog::setSelection(int id, int index) {
    Control* control = find(id);
    if (control && platform::isListKind(control->kind)) {
        // An index past the end clears the selection.
        const bool valid = index >= 0 && index < static_cast<int>(control->items.size());
        control->selection = valid ? index : -1;
    }
}

int HeadlessDialog::selection(int id) const {
    const Control* control = find(id);
    return control ? control->selection : -1;
}

void HeadlessDialog::setProperty(int id, std::string_view name, long value) {
    Control* control = find(id);
    const platform::GaugeProperty property =
        control ? platform::gaugeProperty(control->kind, name) : platform::GaugeProperty::None;
    // An unknown control, or a name its kind has no property for, ends up as None and is ignored.
    if (property != platform::GaugeProperty::None) {
        control->properties[property] = value;
    }
}

long HeadlessDialog::property(int id, std::string_view name) const {
    const Control* control = find(id);
    if (!control) {
        return 0;
    }
    const auto it = control->properties.find(platform::gaugeProperty(control->kind, name));
    return it == control->properties.end() ? 0 : it->second;
}

// A negative `end` means the end of the text: in a 5-byte field, (0, -1) selects 0 to 5 and (2,
// 99) selects 2 to 5. The two ends may be stored in reverse order; editSelection sorts them.
void HeadlessDialog::setEditSelection(int id, int start, int end) {
    Control* control = find(id);
    if (!control || control->kind != ControlKind::Edit) {
        return;
    }
    const int length = static_cast<int>(control->text.size());
    control->selectionStart = std::clamp(start, 0, length);
    control->selectionEnd = end < 0 ? length : std::min(end, length);
}

std::pair<int, int> HeadlessDialog::editSelection(int id) const {
    const Control* control = find(id);
    if (!control) {
        return {0, 0};
    }
    return {std::min(control->selectionStart, control->selectionEnd),
            std::max(control->selectionStart, control->selectionEnd)};
}

bool HeadlessDialog::editModified(int id) const {
    const Control* control = find(id);
    return control && control->modified;
}

void HeadlessDialog::setEditModified(int id, bool modified) {
    if (Control* control = find(id)) {
        control->modified = modified;
    }
}

void HeadlessDialog::setTextLimit(int id, int maxBytes) {
    if (Control* control = find(id)) {
        control->textLimit = maxBytes;
    }
}

// Only Clear on a writable edit field does anything. Clearing 2 to 4 in "abcdef" leaves "abef"
// with the caret at 2. An empty selection returns early, without marking the field modified or
// sending a command.
void HeadlessDialog::editCommand(int id, platform::EditCommand editCommand) {
    Control* control = find(id);
    if (!control || control->kind != ControlKind::Edit ||
        editCommand != platform::EditCommand::Clear || (control->style & platform::StyleReadOnly)) {
        return;
    }
    const auto [start, end] = editSelection(id);
    if (start == end) {
        return;
    }
    control->text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    control->selectionStart = control->selectionEnd = start;
    control->modified = true;
    command(id, platform::NotifyEditChange);
}

void HeadlessDialog::setMenuItemEnabled(int id, bool enabled) {
    const auto it = menuItems_.find(id);
    if (it != menuItems_.end()) {
        it->second = enabled;
    }
}

bool HeadlessDialog::isMenuItemEnabled(int id) const {
    const auto it = menuItems_.find(id);
    return it != menuItems_.end() && it->second;
}

// The first result stands; later calls are ignored, so a forced end cannot overwrite the
// behaviour's answer.
void HeadlessDialog::end(int result) {
    if (!ended_) {
        ended_ = true;
        result_ = result;
        shown_ = false;
    }
}

// Only passes the request on: the dialog stays open unless the behaviour calls end.
void HeadlessDialog::close() {
    if (!ended_) {
        behaviour_.onClose(*this);
    }
}

platform::PixelSize HeadlessDialog::frameSize() const {
    // Multiplying before dividing keeps the fraction until the end: a width of 3 gives 18 / 4 = 4.
    // A template of 100 by 80 becomes 150 by 130 pixels.
    return {template_.width * 6 / 4, template_.height * 13 / 8};
}

void HeadlessDialog::show() {
    if (!ended_) {
        behaviour_.onShow(*this);
        shown_ = true;
    }
}

void HeadlessDialog::setTopIndex(int id, int index) {
    Control* control = find(id);
    // An index outside the list leaves the old position in place, whereas setSelection would clear
    // the selection.
    if (control && index >= 0 && static_cast<std::size_t>(index) < control->items.size()) {
        control->topIndex = index;
    }
}

int HeadlessDialog::topIndex(int id) const {
    const Control* control = find(id);
    return control ? control->topIndex : 0;
}

int HeadlessDialog::textWidth(int, std::string_view text) const {
    // A fixed 6 pixels per byte, whichever control is asked about: "Setup" measures 30.
    return static_cast<int>(text.size()) * 6;
}

}  // namespace setup
