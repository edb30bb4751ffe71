#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/toplevelwindows.h"

namespace platform {

// Top-level windows for tests: a list of titles the test edits.
class WindowList final : public TopLevelWindows {
public:
    void open(const std::string& title) { titles_.push_back(title); }
    // Closes one window of that title; false when there is none.
    bool close(const std::string& title);
    void clear() { titles_.clear(); }
    // A session without a display: nothing is found.
    void setAvailable(bool available) { available_ = available; }

    bool findWindow(const std::string& title) override;
    std::vector<std::string> titles() override {
        return available_ ? titles_ : std::vector<std::string>{};
    }
    bool available() const override { return available_; }

    int lookups() const { return lookups_; }

private:
    std::vector<std::string> titles_;
    bool available_ = true;
    int lookups_ = 0;
};

}  // namespace platform
