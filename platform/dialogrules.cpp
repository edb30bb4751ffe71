/*
 * Works out what a dialog's controls mean and what its keys do from the template, keeping no state
 * between calls; whether a control is enabled is asked through a callback. Focus and that callback
 * go by template index, commands by control id, and controlIndex leads from an id back to an
 * index. Enter runs through enterKey, then defaultCommand and commandUnlessDisabled, Escape
 * through the last alone, and the step keys use the table from servingArrowPairs.
 */
#include "platform/dialogrules.h"

#include "platform/asciitext.h"

namespace platform {

bool isPushKind(ControlKind kind) {
    return kind == ControlKind::PushButton || kind == ControlKind::DefPushButton ||
           kind == ControlKind::PictureButton;
}

bool isButtonKind(ControlKind kind) {
    return isPushKind(kind) || isCheckableKind(kind);
}

bool isCheckableKind(ControlKind kind) {
    return kind == ControlKind::Radio || kind == ControlKind::CheckBox;
}

bool isListKind(ControlKind kind) {
    return kind == ControlKind::ListBox || kind == ControlKind::DropDownList;
}

bool isGaugeKind(ControlKind kind) {
    return kind == ControlKind::Gauge || kind == ControlKind::ProgressMeter;
}

std::vector<int> radioGroups(const DialogTemplate& dialogTemplate) {
    std::vector<int> groups;
    groups.reserve(dialogTemplate.controls.size());
    int group = -1;
    bool open = false;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        // The flag is looked at before the kind, so a text or button with StyleGroup ends the
        // group too, while one without it leaves the group open: radio, text, radio with no flags
        // gives 0, -1, 0.
        if (control.style & StyleGroup) {
            open = false;
        }
        if (control.kind != ControlKind::Radio) {
            groups.push_back(-1);
            continue;
        }
        // A number is used up only when a radio turns up, so several StyleGroup controls in a row
        // leave no gap in the numbering.
        if (!open) {
            ++group;
            open = true;
        }
        groups.push_back(group);
    }
    return groups;
}

int controlIndex(const DialogTemplate& dialogTemplate, int id) {
    // Controls without an id carry -1, so a search for it would hit the first of them instead of
    // finding nothing.
    if (id == -1) {
        return -1;
    }
    const auto& controls = dialogTemplate.controls;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int defaultCommand(const DialogTemplate& dialogTemplate) {
    for (const ControlTemplate& control : dialogTemplate.controls) {
        if (control.kind == ControlKind::DefPushButton && control.id != -1) {
            return control.id;
        }
    }
    return controlIndex(dialogTemplate, IDOK) != -1 ? IDOK : -1;
}

namespace {

// The command of the control with this id, or a beep when it is disabled.
KeyOutcome commandUnlessDisabled(const DialogTemplate& dialogTemplate, int id,
                                 const ControlEnabled& enabled) {
    const int index = controlIndex(dialogTemplate, id);
    // An id that no control has is delivered all the same, so Escape still cancels a dialog
    // without a Cancel control. When two controls share the id, the first one decides.
    if (index != -1 && !enabled(static_cast<std::size_t>(index))) {
        return {-1, true, NotifyClicked};
    }
    return {id, false, NotifyClicked};
}

bool isSingleLineEdit(const ControlTemplate& control) {
    return control.kind == ControlKind::Edit && !(control.style & StyleMultiLine);
}

}  // namespace

KeyOutcome enterKey(const DialogTemplate& dialogTemplate, int focused,
                    const ControlEnabled& enabled) {
    const auto& controls = dialogTemplate.controls;
    if (focused >= 0 && static_cast<std::size_t>(focused) < controls.size()) {
        const ControlTemplate& control = controls[static_cast<std::size_t>(focused)];
        // A focused push button that is disabled or has no id does not swallow the key: Enter goes
        // on to the default command.
        if (isPushKind(control.kind) && control.id != -1 &&
            enabled(static_cast<std::size_t>(focused))) {
            return {control.id, false, NotifyClicked};
        }
    }
    const int id = defaultCommand(dialogTemplate);
    return id == -1 ? KeyOutcome{} : commandUnlessDisabled(dialogTemplate, id, enabled);
}

KeyOutcome escapeKey(const DialogTemplate& dialogTemplate, const ControlEnabled& enabled) {
    return commandUnlessDisabled(dialogTemplate, IDCANCEL, enabled);
}

std::vector<int> servingArrowPairs(const DialogTemplate& dialogTemplate) {
    const auto& controls = dialogTemplate.controls;
    std::vector<int> pairs(controls.size(), -1);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].kind != ControlKind::ArrowPair || controls[i].id == -1) {
            continue;
        }
        // Decrementing inside the condition starts the walk at i - 1 and ends it after 0 without
        // wrapping the unsigned index. Edit, static, edit, pair gives 3, -1, 3, -1. Another arrow
        // pair stops the walk as well, so no edit is claimed twice.
        for (std::size_t j = i; j-- > 0;) {
            if (isSingleLineEdit(controls[j])) {
                pairs[j] = static_cast<int>(i);
            } else if (controls[j].kind != ControlKind::Static) {
                break;
            }
        }
    }
    return pairs;
}

KeyOutcome stepKey(const DialogTemplate& dialogTemplate, int focused, StepKey key,
                   const ControlEnabled& enabled) {
    const std::vector<int> pairs = servingArrowPairs(dialogTemplate);
    if (focused < 0 || static_cast<std::size_t>(focused) >= pairs.size()) {
        return {};
    }
    const int pair = pairs[static_cast<std::size_t>(focused)];
    // Only the pair is asked whether it is enabled, not the focused edit. The -1 has to be ruled
    // out first, since the cast would turn it into a huge index.
    if (pair == -1 || !enabled(static_cast<std::size_t>(pair))) {
        return {};
    }
    return {dialogTemplate.controls[static_cast<std::size_t>(pair)].id, false,
            key == StepKey::Up ? NotifyLineDown : NotifyLineUp};
}

GaugeProperty gaugeProperty(ControlKind kind, std::string_view name) {
    if (!isGaugeKind(kind)) {
        return GaugeProperty::None;
    }
    const bool meter = kind == ControlKind::ProgressMeter;
    if (equalsIgnoringCase(name, "Max") || (meter && equalsIgnoringCase(name, "Total"))) {
        return GaugeProperty::Max;
    }
    if (equalsIgnoringCase(name, "Value") || (meter && equalsIgnoringCase(name, "Completed"))) {
        return GaugeProperty::Value;
    }
    if (equalsIgnoringCase(name, "BarColor")) {
        return GaugeProperty::BarColor;
    }
    return GaugeProperty::None;
}

long initialGaugeValue(ControlKind kind, GaugeProperty property) {
    switch (property) {
        case GaugeProperty::Max:
            return kind == ControlKind::ProgressMeter ? 0 : 100;
        case GaugeProperty::BarColor:
            return 0x0000FF;
        case GaugeProperty::Value:
        case GaugeProperty::None:
            break;
    }
    return 0;
}

std::string PressedPictureName(std::string_view picture) {
    if (picture.empty()) {
        return {};
    }
    long number = 0;
    for (const char c : picture) {
        // The bound is tested before each digit, so the result stays at or below 1000000009 and
        // fits a 32-bit long even with 2000 added. Digit strings that go beyond it get the suffix,
        // as names do.
        if (c < '0' || c > '9' || number > 100000000) {
            return std::string(picture) + "-pressed";
        }
        number = number * 10 + (c - '0');
    }
    // Leading zeros are lost: "0042" gives "2042".
    return std::to_string(number + 2000);
}

}  // namespace platform
