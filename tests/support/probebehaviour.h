#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/dialog.h"

namespace testsupport {

// A dialog behaviour for tests: records every command and close request and
// runs whatever the test hands it. By default it ends on close with 0.
class ProbeBehaviour : public platform::DialogBehaviour {
public:
    std::function<void(platform::DialogWindow&)> init;
    std::function<void(platform::DialogWindow&, int id, int notify)> command;
    std::function<void()> onDestroyHook;
    bool endOnClose = true;
    int menusOpened = 0;

    std::vector<std::pair<int, int>> commands;
    int closeRequests = 0;
    int destroyed = 0;

    void onInit(platform::DialogWindow& dialog) override {
        if (init) {
            init(dialog);
        }
    }
    void onInitMenu(platform::DialogWindow&) override { ++menusOpened; }
    void onCommand(platform::DialogWindow& dialog, int id, int notify) override {
        commands.emplace_back(id, notify);
        if (command) {
            command(dialog, id, notify);
        }
    }
    void onClose(platform::DialogWindow& dialog) override {
        ++closeRequests;
        if (endOnClose) {
            dialog.end(0);
        }
    }
    void onDestroy(platform::DialogWindow&) override {
        ++destroyed;
        if (onDestroyHook) {
            onDestroyHook();
        }
    }
};

}  // namespace testsupport
