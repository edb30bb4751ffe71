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

// Characters of UTF-8 text: every byte that does not continue a sequence.
int characterCount(std::string_view text) {
    int count = 0;
    for (const char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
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

RecordingDialog::RecordingDialog(const DialogTemplate& dialogTemplate, DialogBehaviour& behaviour)
    : template_(dialogTemplate), behaviour_(behaviour), radioGroup_(radioGroups(dialogTemplate)) {
    state_.caption = template_.caption;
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
    control->text = (control->style & StyleUpperCase) ? upperCase(text) : std::string(text);
    control->selectionStart = control->selectionEnd = characterCount(control->text);
    command(id, NotifyEditChange);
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
    command(outcome.command, NotifyClicked);
    return true;
}

bool RecordingDialog::pressEnter() {
    const RecordedControl* focused = state_.find(state_.focus);
    const bool takesFocus = focused && focused->enabled && focused->visible;
    const int index = takesFocus ? static_cast<int>(focused - state_.controls.data()) : -1;
    return deliver(
        enterKey(template_, index, [this](std::size_t i) { return state_.controls[i].enabled; }));
}

bool RecordingDialog::pressEscape() {
    return deliver(
        escapeKey(template_, [this](std::size_t i) { return state_.controls[i].enabled; }));
}

void RecordingDialog::setText(int id, std::string_view text) {
    RecordedControl* control = find(id);
    if (control && !isList(*control)) {
        control->text = text;
        // As in the Qt face: the caret goes to the end, nothing selected.
        control->selectionStart = control->selectionEnd = characterCount(control->text);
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
    const int length = characterCount(control->text);
    control->selectionStart = std::min(std::max(start, 0), length);
    control->selectionEnd =
        end < 0 ? length : std::max(std::min(end, length), control->selectionStart);
}

std::pair<int, int> RecordingDialog::editSelection(int id) const {
    const RecordedControl* control = state_.find(id);
    if (!control || control->kind != ControlKind::Edit) {
        return {0, 0};
    }
    return {control->selectionStart, control->selectionEnd};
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
    }
}

void RecordingDialog::close() {
    if (!ended_) {
        behaviour_.onClose(*this);
    }
}

}  // namespace platform
