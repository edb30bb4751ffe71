#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clipboard.h"
#include "platform/dialog.h"
#include "platform/dialogrules.h"

namespace platform {

// One control of a windowless dialog, as plain data.
struct ControlState {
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
    // Edits: the selection (byte positions), the modified flag, the text limit.
    int selectionStart = 0;
    int selectionEnd = 0;
    bool modified = false;
    int textLimit = -1;  // -1: none
    // Colours set by setControlColors (0xRRGGBB), -1 while the dialog's own.
    long textColor = -1;
    long backgroundColor = -1;
    int tabStop = -1;            // lists: the tab stop in dialog units; -1 none
    int topIndex = 0;            // lists: the first line shown
    int horizontalExtent = 0;    // lists: pixels
    std::string pressedPicture;  // picture buttons: the picture shown while pressed
};

// The state of a windowless dialog at one moment.
struct DialogSnapshot {
    std::string caption;
    bool centred = false;
    int focus = -1;       // id of the control last given the focus
    bool shown = false;   // modeless dialogs: visible now
    int timesShown = 0;   // modeless dialogs: how often show() was called
    int x = 0, y = 0;     // where moveTo placed the top left corner
    bool placed = false;  // moveTo was called
    bool busyCursor = false;
    int busyCursorShown = 0;  // how often the busy cursor was put up
    std::vector<ControlState> controls;
    std::map<int, bool> menuItems;  // the menu bar's items by id: enabled
    int beeps = 0;                  // input refused by a text limit

    // The first control with this id in template order, or null.
    const ControlState* find(int id) const;
    std::string text(int id) const;  // "" for a missing control
};

// A dialog kept in memory, for the faces that show no window (the recording
// dialogs of tests, the installer's unattended run): the template's controls
// and the dialog's state as plain data, changed by the behaviour through the
// DialogWindow operations and by the user actions below, which reach the
// behaviour as a window would deliver them, by the rules of dialogrules.h.
// Its measures are fixed: a screen of 1024 x 768 unless set, a frame of its
// template at 6 pixels per 4 horizontal and 13 per 8 vertical dialog units, and
// characters 6 pixels wide.
class WindowlessDialog : public DialogWindow {
public:
    // Edit commands use `clipboard`; without one (null) only Clear does anything.
    WindowlessDialog(const DialogTemplate& dialogTemplate, DialogBehaviour& behaviour,
                     Clipboard* clipboard);
    ~WindowlessDialog() override;
    WindowlessDialog(const WindowlessDialog&) = delete;
    WindowlessDialog& operator=(const WindowlessDialog&) = delete;

    // A modeless dialog has no dialog keyboard handling (Enter and Escape do
    // nothing) and runs onDestroy when it goes; `gone` then runs too.
    void makeModeless(std::function<void()> gone = {});
    void setScreenSize(PixelSize size) { screen_ = size; }

    // User actions. Each does nothing and returns false when the control is
    // missing, disabled or hidden, or the dialog has ended.
    // Buttons only: a check box toggles, a radio is checked (its group cleared).
    bool click(int id);
    // Replaces an edit's text as typing it would: upper-cased where the edit says
    // so, and cut at its text limit (with a beep).
    bool type(int id, std::string_view text);
    // Escape: the Cancel command (id 2), unless Cancel is disabled.
    bool pressEscape();

    bool ended() const { return ended_; }
    int result() const { return result_; }
    const DialogSnapshot& state() const { return state_; }
    const ControlState* control(int id) const { return state_.find(id); }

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
    bool editModified(int id) const override;
    void setEditModified(int id, bool modified) override;
    void setTextLimit(int id, int maxBytes) override;
    void editCommand(int id, EditCommand command) override;
    bool clipboardHasText() const override;
    void setMenuItemEnabled(int id, bool enabled) override;
    bool isMenuItemEnabled(int id) const override;
    void setControlColors(int id, long textRgb, long backgroundRgb) override;
    void setBusyCursor(bool busy) override;
    void setCaption(std::string_view caption) override;
    void centerOnDesktop() override;
    void end(int result) override;
    void close() override;
    PixelSize frameSize() const override;
    PixelSize screenSize() const override { return screen_; }
    void moveTo(int x, int y) override;
    void show() override;
    void hide() override;
    bool isShown() const override { return state_.shown; }
    void repaintNow() override {}
    void setTabStop(int id, int dialogUnits) override;
    void setTopIndex(int id, int index) override;
    int topIndex(int id) const override;
    void setHorizontalExtent(int id, int pixels) override;
    int textWidth(int id, std::string_view text) const override;
    int dialogUnitsToPixelsX(int units) const override { return units * 6 / 4; }

protected:
    // Runs a modeless dialog's onDestroy and `gone`, once. A face whose members
    // the behaviour may reach then calls it from its own destructor, while they
    // live; otherwise this class's destructor does.
    void destroyModeless();

    // For the user actions of faces built on this one.
    DialogBehaviour& behaviour() { return behaviour_; }
    bool isModeless() const { return modeless_; }
    ControlState* usable(int id);
    // Delivers a command to the behaviour unless the dialog has ended.
    void command(int id, int notify);
    // Delivers a key's command; false when it has none.
    bool deliver(KeyOutcome outcome);
    // The user's change of an edit's selection to `text`, within its limit.
    bool replaceSelection(ControlState& edit, std::string_view text, bool typing);

private:
    ControlState* find(int id);
    void checkRadio(const ControlState& radio);

    DialogTemplate template_;
    DialogBehaviour& behaviour_;
    Clipboard* clipboard_;
    DialogSnapshot state_;
    std::vector<int> radioGroup_;  // per control; -1 for non-radios
    bool ended_ = false;
    int result_ = 0;
    bool modeless_ = false;
    bool destroyed_ = false;  // modeless: onDestroy has run
    std::function<void()> gone_;
    PixelSize screen_{1024, 768};
};

}  // namespace platform
