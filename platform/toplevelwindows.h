#pragma once

#include <string>
#include <vector>

namespace platform {

// The top-level windows of other programs, known by their titles.
class TopLevelWindows {
public:
    virtual ~TopLevelWindows() = default;
    // True when a top-level window's title equals `title` exactly.
    virtual bool findWindow(const std::string& title) = 0;
    // Titles of all top-level windows, in the order the display gives them.
    virtual std::vector<std::string> titles() = 0;
    // False when there is no display to ask (no window is ever found then).
    virtual bool available() const = 0;
};

}  // namespace platform
