#include "platform/simulated/recordingdialog.h"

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

bool isList(const RecordedControl& control) {
    return isListKind(control.kind);
}

bool isCheckable(const RecordedControl& control) {
    return isCheckableKind(control.kind);
}

// The key a property is recorded under: "max", "value", "barcolor".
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
    return {};
}

}  // namespace

const RecordedControl* DialogSnapshot::find(int id) const {
    for (const auto& control : controls) {
        if (control.id == id && id != -1) {
            return &control;
        }
    }
    return nullptr;
}

std::string DialogSnapshot::text(int id) const {
    const RecordedControl* control = find(id);
    return control ? control->text : std::string();
}

RecordingDialog::RecordingDialog(const DialogTemplate& dialogTemplate, DialogBehaviour& behaviour,
                                 Clipboard* clipboard)
    : template_(dialogTemplate),
      behaviour_(behaviour),
      radioGroup_(radioGroups(dialogTemplate)),
      clipboard_(clipboard ? *clipboard : ownClipboard_) {
    state_.caption = template_.caption;
    for (const MenuPopupTemplate& popup : template_.menu.popups) {
        for (const MenuItemTemplate& item : popup.items) {
            state_.menuItems.emplace(item.id, !item.grayed);
        }
    }
    for (const ControlTemplate& control : template_.controls) {
        RecordedControl recorded;
        recorded.id = control.id;
        recorded.kind = control.kind;
        recorded.style = control.style;
        recorded.text = isList(recorded) ? std::string() : control.text;
        recorded.enabled = !(control.style & StyleDisabled);
        if (isGaugeKind(control.kind)) {
            for (GaugeProperty property : kGaugeProperties) {
                recorded.properties[propertyKey(property)] =
                    initialGaugeValue(control.kind, property);
            }
        } else if (control.kind == ControlKind::PictureButton) {
            recorded.pressedPicture = PressedPictureName(control.text);
        }
        state_.controls.push_back(std::move(recorded));
    }
}

RecordedControl* RecordingDialog::find(int id) {
    return const_cast<RecordedControl*>(state_.find(id));
}

RecordedControl* RecordingDialog::usable(int id) {
    RecordedControl* control = find(id);
    return control && control->enabled && control->visible && !ended_ ? control : nullptr;
}

void RecordingDialog::command(int id, int notify) {
    if (!ended_) {
        behaviour_.onCommand(*this, id, notify);
    }
}

void RecordingDialog::checkRadio(const RecordedControl& radio) {
    const auto index = static_cast<std::size_t>(&radio - state_.controls.data());
    for (std::size_t i = 0; i < state_.controls.size(); ++i) {
        if (radioGroup_[i] != -1 && radioGroup_[i] == radioGroup_[index]) {
            state_.controls[i].checked = i == index;
        }
    }
}

bool RecordingDialog::click(int id) {
    RecordedControl* control = usable(id);
    if (!control || !isButtonKind(control->kind)) {
        return false;
    }
    if (control->kind == ControlKind::CheckBox) {
        control->checked = !control->checked;
    } else if (control->kind == ControlKind::Radio) {
        checkRadio(*control);
    }
    command(id, NotifyClicked);
    return true;
}

bool RecordingDialog::lineUp(int id) {
    RecordedControl* control = usable(id);
    if (!control || control->kind != ControlKind::ArrowPair) {
        return false;
    }
    command(id, NotifyLineUp);
    return true;
}

bool RecordingDialog::lineDown(int id) {
    RecordedControl* control = usable(id);
    if (!control || control->kind != ControlKind::ArrowPair) {
        return false;
    }
    command(id, NotifyLineDown);
    return true;
}

bool RecordingDialog::type(int id, std::string_view text) {
    RecordedControl* control = usable(id);
    if (!control || control->kind != ControlKind::Edit || (control->style & StyleReadOnly)) {
        return false;
    }
    std::string typed = (control->style & StyleUpperCase) ? upperCase(text) : std::string(text);
    // Typing stops at the text limit; each key beyond it beeps.
    if (control->textLimit >= 0 && typed.size() > static_cast<std::size_t>(control->textLimit)) {
        typed.resize(static_cast<std::size_t>(control->textLimit));
        ++state_.beeps;
    }
    control->text = typed;
    control->modified = true;
    control->selectionStart = control->selectionEnd = static_cast<int>(typed.size());
    command(id, NotifyEditChange);
    return true;
}

bool RecordingDialog::replaceSelection(RecordedControl& edit, std::string_view text, bool typing) {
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
    command(edit.id, NotifyEditChange);
    return whole;
}

bool RecordingDialog::insert(int id, std::string_view text) {
    RecordedControl* control = usable(id);
    if (!control || control->kind != ControlKind::Edit || (control->style & StyleReadOnly)) {
        return false;
    }
    return replaceSelection(*control, text, true);
}

bool RecordingDialog::openMenu() {
    if (ended_ || state_.menuItems.empty()) {
        return false;
    }
    behaviour_.onInitMenu(*this);
    return true;
}

bool RecordingDialog::chooseMenuItem(int id) {
    if (!openMenu() || !isMenuItemEnabled(id) || ended_) {
        return false;
    }
    command(id, NotifyClicked);
    return true;
}

bool RecordingDialog::choose(int id, int index) {
    RecordedControl* control = usable(id);
    if (!control || !isList(*control) || index < 0 ||
        index >= static_cast<int>(control->items.size())) {
        return false;
    }
    control->selection = index;
    command(id, NotifySelChange);
    return true;
}

bool RecordingDialog::doubleClick(int id, int index) {
    RecordedControl* control = usable(id);
    if (!control || control->kind != ControlKind::ListBox) {
        return false;
    }
    if (control->selection != index && !choose(id, index)) {
        return false;
    }
    command(id, NotifyDoubleClick);
    return true;
}

bool RecordingDialog::deliver(KeyOutcome outcome) {
    if (ended_ || outcome.command == -1) {
        return false;
    }
    command(outcome.command, outcome.notify);
    return true;
}

bool RecordingDialog::pressKey(int id, StepKey key) {
    RecordedControl* control = usable(id);
    if (!control) {
        return false;
    }
    state_.focus = id;
    const auto index = static_cast<int>(control - state_.controls.data());
    return deliver(stepKey(template_, index, key, [this](std::size_t i) {
        return state_.controls[i].enabled && state_.controls[i].visible;
    }));
}

bool RecordingDialog::pressEnter() {
    if (modeless_) {
        return false;  // a modeless dialog has no dialog keyboard handling
    }
    const RecordedControl* focused = state_.find(state_.focus);
    const bool takesFocus = focused && focused->enabled && focused->visible;
    const int index = takesFocus ? static_cast<int>(focused - state_.controls.data()) : -1;
    return deliver(
        enterKey(template_, index, [this](std::size_t i) { return state_.controls[i].enabled; }));
}

bool RecordingDialog::pressEscape() {
    if (modeless_) {
        return false;
    }
    return deliver(
        escapeKey(template_, [this](std::size_t i) { return state_.controls[i].enabled; }));
}

void RecordingDialog::setText(int id, std::string_view text) {
    RecordedControl* control = find(id);
    if (control && !isList(*control)) {
        control->text = text;
        control->modified = false;
        control->selectionStart = control->selectionEnd = 0;
        if (control->kind == ControlKind::PictureButton) {
            control->pressedPicture = PressedPictureName(text);
        }
    }
}

std::string RecordingDialog::text(int id) const {
    const RecordedControl* control = state_.find(id);
    if (!control) {
        return {};
    }
    if (isList(*control)) {
        const int index = control->selection;
        return index >= 0 ? control->items[static_cast<std::size_t>(index)] : std::string();
    }
    return control->text;
}

void RecordingDialog::setEnabled(int id, bool enabled) {
    if (RecordedControl* control = find(id)) {
        control->enabled = enabled;
    }
}

bool RecordingDialog::isEnabled(int id) const {
    const RecordedControl* control = state_.find(id);
    return control && control->enabled;
}

void RecordingDialog::setChecked(int id, bool checked) {
    RecordedControl* control = find(id);
    if (!control || !isCheckable(*control)) {
        return;
    }
    if (control->kind == ControlKind::Radio && checked) {
        checkRadio(*control);
    } else {
        control->checked = checked;
    }
}

bool RecordingDialog::isChecked(int id) const {
    const RecordedControl* control = state_.find(id);
    return control && control->checked;
}

void RecordingDialog::setVisible(int id, bool visible) {
    if (RecordedControl* control = find(id)) {
        control->visible = visible;
    }
}

void RecordingDialog::setFocus(int id) {
    if (find(id)) {
        state_.focus = id;
    }
}

void RecordingDialog::clearItems(int id) {
    RecordedControl* control = find(id);
    if (control && isList(*control)) {
        control->items.clear();
        control->selection = -1;
        control->topIndex = 0;
    }
}

void RecordingDialog::addItem(int id, std::string_view text) {
    RecordedControl* control = find(id);
    if (control && isList(*control)) {
        control->items.emplace_back(text);
    }
}

std::vector<std::string> RecordingDialog::items(int id) const {
    const RecordedControl* control = state_.find(id);
    return control ? control->items : std::vector<std::string>();
}

void RecordingDialog::setSelection(int id, int index) {
    RecordedControl* control = find(id);
    if (control && isList(*control)) {
        // An index past the end clears the selection.
        const bool valid = index >= 0 && index < static_cast<int>(control->items.size());
        control->selection = valid ? index : -1;
    }
}

int RecordingDialog::selection(int id) const {
    const RecordedControl* control = state_.find(id);
    return control ? control->selection : -1;
}

void RecordingDialog::setProperty(int id, std::string_view name, long value) {
    RecordedControl* control = find(id);
    const std::string key =
        control ? propertyKey(gaugeProperty(control->kind, name)) : std::string();
    if (!key.empty()) {
        control->properties[key] = value;
    }
}

long RecordingDialog::property(int id, std::string_view name) const {
    const RecordedControl* control = state_.find(id);
    if (!control) {
        return 0;
    }
    const auto it = control->properties.find(propertyKey(gaugeProperty(control->kind, name)));
    return it == control->properties.end() ? 0 : it->second;
}

void RecordingDialog::setEditSelection(int id, int start, int end) {
    RecordedControl* control = find(id);
    if (!control || control->kind != ControlKind::Edit) {
        return;
    }
    const int length = static_cast<int>(control->text.size());
    control->selectionStart = std::clamp(start, 0, length);
    control->selectionEnd = end < 0 ? length : std::min(end, length);
}

std::pair<int, int> RecordingDialog::editSelection(int id) const {
    const RecordedControl* control = state_.find(id);
    if (!control) {
        return {0, 0};
    }
    return {std::min(control->selectionStart, control->selectionEnd),
            std::max(control->selectionStart, control->selectionEnd)};
}

bool RecordingDialog::editModified(int id) const {
    const RecordedControl* control = state_.find(id);
    return control && control->modified;
}

void RecordingDialog::setEditModified(int id, bool modified) {
    if (RecordedControl* control = find(id)) {
        control->modified = modified;
    }
}

void RecordingDialog::setTextLimit(int id, int maxBytes) {
    if (RecordedControl* control = find(id)) {
        control->textLimit = maxBytes;
    }
}

void RecordingDialog::editCommand(int id, EditCommand editCommand) {
    RecordedControl* control = find(id);
    if (!control || control->kind != ControlKind::Edit) {
        return;
    }
    const auto [start, end] = editSelection(id);
    const std::string selected = control->text.substr(static_cast<std::size_t>(start),
                                                      static_cast<std::size_t>(end - start));
    const bool readOnly = control->style & StyleReadOnly;
    switch (editCommand) {
        case EditCommand::Copy:
            if (!selected.empty()) {
                clipboard_.setText(selected);
            }
            break;
        case EditCommand::Cut:
            if (!selected.empty() && !readOnly) {
                clipboard_.setText(selected);
                replaceSelection(*control, "", false);
            }
            break;
        case EditCommand::Clear:
            if (!selected.empty() && !readOnly) {
                replaceSelection(*control, "", false);
            }
            break;
        case EditCommand::Paste:
            if (clipboard_.hasText() && !readOnly) {
                replaceSelection(*control, clipboard_.text(), false);
            }
            break;
    }
}

bool RecordingDialog::clipboardHasText() const {
    return clipboard_.hasText();
}

void RecordingDialog::setMenuItemEnabled(int id, bool enabled) {
    const auto it = state_.menuItems.find(id);
    if (it != state_.menuItems.end()) {
        it->second = enabled;
    }
}

bool RecordingDialog::isMenuItemEnabled(int id) const {
    const auto it = state_.menuItems.find(id);
    return it != state_.menuItems.end() && it->second;
}

void RecordingDialog::setControlColors(int id, long textRgb, long backgroundRgb) {
    if (RecordedControl* control = find(id)) {
        control->textColor = textRgb;
        control->backgroundColor = backgroundRgb;
    }
}

void RecordingDialog::setBusyCursor(bool busy) {
    if (busy && !state_.busyCursor) {
        ++state_.busyCursorShown;
    }
    state_.busyCursor = busy;
}

void RecordingDialog::setCaption(std::string_view caption) {
    state_.caption = caption;
}

void RecordingDialog::centerOnDesktop() {
    state_.centred = true;
}

void RecordingDialog::end(int result) {
    if (!ended_) {
        ended_ = true;
        result_ = result;
        state_.shown = false;
    }
}

RecordingDialog::~RecordingDialog() {
    if (modeless_) {
        behaviour_.onDestroy(*this);
        if (gone_) {
            gone_();
        }
    }
}

void RecordingDialog::makeModeless(std::function<void()> gone) {
    modeless_ = true;
    gone_ = std::move(gone);
}

bool RecordingDialog::scroll(int id, int topIndex) {
    RecordedControl* control = usable(id);
    if (!control || control->kind != ControlKind::ListBox) {
        return false;
    }
    setTopIndex(id, topIndex);
    command(id, NotifyScroll);
    return true;
}

PixelSize RecordingDialog::frameSize() const {
    return {template_.width * 6 / 4, template_.height * 13 / 8};
}

void RecordingDialog::moveTo(int x, int y) {
    state_.x = x;
    state_.y = y;
    state_.placed = true;
}

void RecordingDialog::show() {
    if (ended_) {
        return;
    }
    behaviour_.onShow(*this);
    state_.shown = true;
    ++state_.timesShown;
}

void RecordingDialog::hide() {
    state_.shown = false;
}

void RecordingDialog::setTabStop(int id, int dialogUnits) {
    if (RecordedControl* control = find(id)) {
        control->tabStop = dialogUnits;
    }
}

void RecordingDialog::setTopIndex(int id, int index) {
    RecordedControl* control = find(id);
    if (control && index >= 0 && static_cast<std::size_t>(index) < control->items.size()) {
        control->topIndex = index;
    }
}

int RecordingDialog::topIndex(int id) const {
    const RecordedControl* control = state_.find(id);
    return control ? control->topIndex : 0;
}

void RecordingDialog::setHorizontalExtent(int id, int pixels) {
    if (RecordedControl* control = find(id)) {
        control->horizontalExtent = pixels;
    }
}

int RecordingDialog::textWidth(int /*id*/, std::string_view text) const {
    return static_cast<int>(text.size()) * 6;
}

void RecordingDialog::close() {
    if (!ended_) {
        behaviour_.onClose(*this);
    }
}

}  // namespace platform
