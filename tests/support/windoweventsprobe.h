#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/appwindow.h"

namespace testsupport {

// The owner of a window for tests: paints the two readout lines as the meter
// does and records every other event by name ("open", "initMenu", "command 502").
class WindowEventsProbe final : public platform::WindowEvents {
public:
    bool debit = false;
    std::function<void()> onInitMenu;
    std::vector<std::string> events;
    int paints = 0;

    void paint(platform::PaintCanvas& canvas) override {
        ++paints;
        canvas.setBackgroundColor({0, 0, 0});
        canvas.setTextColor({0, 255, 0});
        canvas.textOut(0, 1, "12:34");
        if (debit) {
            canvas.setTextColor({255, 0, 0});
        }
        canvas.textOut(0, 20, "05:00");
    }
    void requestOpen() override { events.push_back("open"); }
    void initMenu() override {
        events.push_back("initMenu");
        if (onInitMenu) {
            onInitMenu();
        }
    }
    void systemCommand(unsigned command) override {
        events.push_back("command " + std::to_string(command));
    }
};

}  // namespace testsupport
