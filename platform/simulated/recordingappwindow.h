#pragma once

#include <string>
#include <vector>

#include "platform/appwindow.h"
#include "platform/simulated/recordingcanvas.h"

namespace platform {

// The program's window for tests: its state as plain data, a count of repaint
// requests, and the user's actions, which reach the window's events as the Qt
// window delivers them (and, like it, not while the window is disabled).
class RecordingAppWindow final : public AppWindow {
public:
    void setEvents(WindowEvents* events) override { events_ = events; }

    // A repaint: what the events drew.
    std::vector<RecordingCanvas::TextOut> paint();
    // A double click on the readout.
    bool open();
    // The right button: the menu opens (initMenu) and closes without a choice.
    const SystemMenu& openMenu();
    // The menu opens and the user picks `command`; false when the window is
    // disabled or the menu has no such enabled item.
    bool choose(unsigned command);

    void setTitle(std::string_view title) override;
    std::string title() const override { return title_; }
    void setTopmost(bool topmost) override { topmost_ = topmost; }
    bool isTopmost() const override { return topmost_; }
    void invalidate() override { ++invalidations_; }
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    bool isEnabled() const override { return enabled_; }
    SystemMenu& systemMenu() override { return systemMenu_; }
    void showMinimizedNoActivate() override { shown_ = true; }
    void beginMove() override { ++moves_; }

    int invalidations() const { return invalidations_; }
    bool shown() const { return shown_; }
    int moves() const { return moves_; }
    // Every title the window had, in order.
    const std::vector<std::string>& titles() const { return titles_; }

private:
    WindowEvents* events_ = nullptr;
    std::string title_;
    std::vector<std::string> titles_;
    bool topmost_ = false;
    bool enabled_ = true;
    bool shown_ = false;
    int invalidations_ = 0;
    int moves_ = 0;
    SystemMenu systemMenu_ = SystemMenu::standard();
};

}  // namespace platform
