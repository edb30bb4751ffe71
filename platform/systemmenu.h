#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct MenuItem {
    unsigned command = 0;  // 0 for a separator
    std::string text;
    bool separator = false;
    bool checked = false;
    bool enabled = true;
};

// The window's system menu as data; each face shows it its own way.
class SystemMenu {
public:
    // The standard menu of a window: Restore, Move, Size, Minimize, Maximize,
    // separator, Close, separator, Switch To.
    static SystemMenu standard();

    // The edits a program makes. Each returns false when nothing matched.
    bool removeCommand(unsigned command);
    bool setText(unsigned command, std::string_view text);
    bool setChecked(unsigned command, bool checked);
    void insertSeparatorAt(std::size_t position);  // past the end: appended
    void append(unsigned command, std::string_view text);

    const MenuItem* find(unsigned command) const;
    const std::vector<MenuItem>& items() const { return items_; }

private:
    std::vector<MenuItem> items_;
};

}  // namespace platform
