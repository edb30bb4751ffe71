#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialogrules.h"

namespace platform {

// One control of a recording dialog, as plain data.
struct RecordedControl {
    int id = -1;
    ControlKind kind = ControlKind::Static;
    unsigned style = StyleNone;
    std::string text;
    bool enabled = true;
    bool checked = false;
    bool visible = true;
    std::vector<std::string> items;
    int selection = -1;
    std::map<std::string, long> properties;  // gauges: "max", "value", "barcolor"
    int selectionStart = 0;                  // edits: the selected characters
    int selectionEnd = 0;
    std::string pressedPicture;  // picture buttons: the picture shown while pressed
};

// The state of a recording dialog at one moment.
struct DialogSnapshot {
    std::string caption;
    bool centred = false;
    int focus = -1;  // id of the control last given the focus
    bool busyCursor = false;
    int busyCursorShown = 0;  // how often the busy cursor was put up
    std::vector<RecordedControl> controls;

    // The first control with this id in template order, or null.
    const RecordedControl* find(int id) const;
    std::string text(int id) const;  // "" for a missing control
};

// A dialog for tests: the template's controls as plain data, acted on through
// the DialogWindow operations and by the user actions below, which reach the
// behaviour as the Qt face would deliver them.
class RecordingDialog final : public DialogWindow {
public:
    RecordingDialog(const DialogTemplate& dialogTemplate, DialogBehaviour& behaviour);

    // User actions. Each does nothing and returns false when the control is
    // missing, disabled or hidden, or the dialog has ended.
    // Buttons only: a check box toggles, a radio is checked (its group cleared).
    bool click(int id);
    bool lineUp(int id);
    bool lineDown(int id);
    bool type(int id, std::string_view text);  // replaces an edit's text
    bool choose(int id, int index);            // selects a list line
    bool doubleClick(int id, int index);
    // Enter: the focused push button, else the default one (or id 1). Escape: id 2.
    bool pressEnter();
    bool pressEscape();

    bool ended() const { return ended_; }
    int result() const { return result_; }
    const DialogSnapshot& state() const { return state_; }
    const RecordedControl* control(int id) const { return state_.find(id); }

    const DialogTemplate& dialogTemplate() const override { return template_; }
    void setText(int id, std::string_view text) override;
    std::string text(int id) const override;
    void setEnabled(int id, bool enabled) override;
    bool isEnabled(int id) const override;
    void setChecked(int id, bool checked) override;
    bool isChecked(int id) const override;
    void setVisible(int id, bool visible) override;
    void setFocus(int id) override;
    void clearItems(int id) override;
    void addItem(int id, std::string_view text) override;
    std::vector<std::string> items(int id) const override;
    void setSelection(int id, int index) override;
    int selection(int id) const override;
    void setProperty(int id, std::string_view name, long value) override;
    long property(int id, std::string_view name) const override;
    void setEditSelection(int id, int start, int end) override;
    std::pair<int, int> editSelection(int id) const override;
    void setBusyCursor(bool busy) override;
    void setCaption(std::string_view caption) override;
    void centerOnDesktop() override;
    void end(int result) override;
    void close() override;

private:
    RecordedControl* find(int id);
    RecordedControl* usable(int id);
    void checkRadio(const RecordedControl& radio);
    void command(int id, int notify);
    bool deliver(KeyOutcome outcome);

    DialogTemplate template_;
    DialogBehaviour& behaviour_;
    DialogSnapshot state_;
    std::vector<int> radioGroup_;  // per control; -1 for non-radios
    bool ended_ = false;
    int result_ = 0;
};

}  // namespace platform
