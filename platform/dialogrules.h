#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.h"

namespace platform {

// The rules every dialog face follows, whatever draws it: which controls are
// buttons, which radios exclude each other, what Enter and Escape do, and the
// names and first values of a gauge's properties. The Qt dialog window and the
// recording dialog both take them from here, so the two cannot drift apart.

// Push buttons of any look: plain, default and picture buttons.
bool isPushKind(ControlKind kind);
// Controls the user clicks: push buttons, radios and check boxes.
bool isButtonKind(ControlKind kind);
// Radios and check boxes.
bool isCheckableKind(ControlKind kind);
// List boxes and drop-down lists: their text is the selected line.
bool isListKind(ControlKind kind);
// The statistics gauge and the installer's progress meter.
bool isGaugeKind(ControlKind kind);

// The radio group of each control, in template order: -1 for a control that is
// no radio. A control with StyleGroup (of any kind) closes the group before it,
// so the radios between two such controls belong together.
std::vector<int> radioGroups(const DialogTemplate& dialogTemplate);

// The command Enter gives when no push button has the focus: the first default
// push button with an id, else IDOK when a control has that id, else -1.
int defaultCommand(const DialogTemplate& dialogTemplate);

// What a key press does: the command to deliver (-1: none) with its notify
// code, and whether the dialog refuses it with a beep.
struct KeyOutcome {
    int command = -1;
    bool beep = false;
    int notify = NotifyClicked;
    friend bool operator==(const KeyOutcome&, const KeyOutcome&) = default;
};

// Whether the control at a template index takes the user's input now.
using ControlEnabled = std::function<bool(std::size_t index)>;

// Enter: the focused push button (`focused` is the template index of the
// control with the focus, or -1), else the default command; a disabled default
// button only beeps.
KeyOutcome enterKey(const DialogTemplate& dialogTemplate, int focused,
                    const ControlEnabled& enabled);
// Escape: the Cancel command (IDCANCEL), unless the dialog's Cancel control is
// disabled, which only beeps.
KeyOutcome escapeKey(const DialogTemplate& dialogTemplate, const ControlEnabled& enabled);

// The keys that step a value as an arrow pair does.
enum class StepKey { Up, Down };

// The arrow pair that serves each control, in template order: the template
// index of the pair for a single-line edit it serves, -1 for any other control.
// A pair with an id serves the single-line edits that come just before it in the
// template with nothing but static texts between them: one field, or the hour
// and minute of a time with the ":" between.
std::vector<int> servingArrowPairs(const DialogTemplate& dialogTemplate);

// Up or Down in the control at template index `focused`: the command of the
// arrow pair that serves it, as one of its arrows gives it. In every arrow pair
// the first arrow (left or upper, line-up) lowers the value and the second
// (right or lower, line-down) raises it, so Up is the second arrow and Down the
// first. Nothing when no enabled pair serves the control.
KeyOutcome stepKey(const DialogTemplate& dialogTemplate, int focused, StepKey key,
                   const ControlEnabled& enabled);

// The template index of the first control with this id, or -1 (also for id -1).
int controlIndex(const DialogTemplate& dialogTemplate, int id);

// A gauge's properties, named in any letter case: "Max", "Value", "BarColor"
// (0xRRGGBB); the progress meter also knows its parts as "Total" and "Completed".
enum class GaugeProperty { None, Max, Value, BarColor };
inline constexpr GaugeProperty kGaugeProperties[] = {GaugeProperty::Max, GaugeProperty::Value,
                                                     GaugeProperty::BarColor};

// None for a control that is no gauge or a name it does not know.
GaugeProperty gaugeProperty(ControlKind kind, std::string_view name);
// A property's value before the program sets it: a gauge counts to 100 in blue,
// the progress meter starts empty (a total of 0).
long initialGaugeValue(ControlKind kind, GaugeProperty property);

// The picture a picture button shows while pressed: for a numbered picture the
// number 2000 higher (as the dialog library numbers its button pictures, e.g.
// 1125 up, 3125 pressed), otherwise the name with "-pressed" appended.
std::string PressedPictureName(std::string_view picture);

}  // namespace platform
