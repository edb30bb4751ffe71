#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialogrules.h"

namespace setup {

// A dialog without a window, for an unattended run: the template's controls as
// plain data, changed by the behaviour through the DialogWindow operations and
// answered by the few user actions below, which reach the behaviour as a window
// would deliver them. It follows the rules of platform/dialogrules.h, as every
// face does. It has no clipboard, no screen and no fonts: the measures it
// reports are fixed (a 1024 x 768 screen, 6 pixels a character).
class HeadlessDialog final : public platform::DialogWindow {
public:
    // A modeless dialog (`modeless`) has no dialog keyboard handling and runs the
    // behaviour's onDestroy when it goes.
    HeadlessDialog(const platform::DialogTemplate& dialogTemplate,
                   platform::DialogBehaviour& behaviour, bool modeless);
    ~HeadlessDialog() override;
    HeadlessDialog(const HeadlessDialog&) = delete;
    HeadlessDialog& operator=(const HeadlessDialog&) = delete;

    // The user's actions. Each does nothing and returns false when the control is
    // missing, disabled or hidden, or the dialog has ended.
    // A button: a check box toggles, a radio is checked (its group cleared).
    bool click(int id);
    // Replaces an edit's text as typing it would: upper-cased where the edit says
    // so, and cut at its text limit.
    bool type(int id, std::string_view text);
    // Escape: the Cancel command, unless Cancel is disabled (modal dialogs only).
    bool pressEscape();

    bool ended() const { return ended_; }
    int result() const { return result_; }

    const platform::DialogTemplate& dialogTemplate() const override { return template_; }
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
    // Without a clipboard only Clear does anything.
    void editCommand(int id, platform::EditCommand command) override;
    bool clipboardHasText() const override { return false; }
    void setMenuItemEnabled(int id, bool enabled) override;
    bool isMenuItemEnabled(int id) const override;
    void setControlColors(int, long, long) override {}
    void setBusyCursor(bool) override {}
    void setCaption(std::string_view) override {}
    void centerOnDesktop() override {}
    void end(int result) override;
    void close() override;
    platform::PixelSize frameSize() const override;
    platform::PixelSize screenSize() const override { return {1024, 768}; }
    void show() override;
    void hide() override { shown_ = false; }
    bool isShown() const override { return shown_; }
    void setTopIndex(int id, int index) override;
    int topIndex(int id) const override;
    int textWidth(int id, std::string_view text) const override;
    int dialogUnitsToPixelsX(int units) const override { return units * 6 / 4; }

private:
    struct Control {
        int id = -1;
        platform::ControlKind kind = platform::ControlKind::Static;
        unsigned style = platform::StyleNone;
        std::string text;
        bool enabled = true;
        bool checked = false;
        bool visible = true;
        std::vector<std::string> items;
        int selection = -1;
        int topIndex = 0;
        std::map<platform::GaugeProperty, long> properties;
        int selectionStart = 0;
        int selectionEnd = 0;
        bool modified = false;
        int textLimit = -1;  // -1: none
    };

    const Control* find(int id) const;
    Control* find(int id);
    Control* usable(int id);
    void checkRadio(const Control& radio);
    void command(int id, int notify);

    platform::DialogTemplate template_;
    platform::DialogBehaviour& behaviour_;
    std::vector<Control> controls_;  // in template order
    std::vector<int> radioGroup_;    // per control; -1 for non-radios
    std::map<int, bool> menuItems_;  // the menu bar's items by id: enabled
    bool modeless_;
    bool shown_ = false;
    bool ended_ = false;
    int result_ = 0;
};

}  // namespace setup
