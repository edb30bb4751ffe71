/*
 * Builds and edits a window's menu held as a flat list of items. Commands are looked up by a scan
 * that stops at the first match, so a second item with the same command is left alone. Separators
 * carry command 0 and are skipped by each lookup, so asking for command 0 cannot hit one.
 */
#include "platform/systemmenu.h"

#include "platform/messages.h"

namespace platform {

SystemMenu SystemMenu::standard() {
    SystemMenu menu;
    menu.append(SC_RESTORE, "&Restore");
    menu.append(SC_MOVE, "&Move");
    menu.append(SC_SIZE, "&Size");
    menu.append(SC_MINIMIZE, "Mi&nimize");
    menu.append(SC_MAXIMIZE, "Ma&ximize");
    // The current size as position puts the separator last, here at index 5 behind the five items
    // so far.
    menu.insertSeparatorAt(menu.items_.size());
    menu.append(SC_CLOSE, "&Close");
    menu.insertSeparatorAt(menu.items_.size());
    menu.append(SC_TASKLIST, "S&witch To...");
    // Greyed, as on a minimized window: the readout has a fixed size, and there
    // is no task list to switch through.
    for (MenuItem& item : menu.items_) {
        item.enabled = item.command != SC_SIZE && item.command != SC_TASKLIST;
    }
    return menu;
}

bool SystemMenu::removeCommand(unsigned command) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (!it->separator && it->command == command) {
            // Erasing invalidates the iterator, so the loop must end here.
            items_.erase(it);
            return true;
        }
    }
    return false;
}

bool SystemMenu::setText(unsigned command, std::string_view text) {
    for (auto& item : items_) {
        if (!item.separator && item.command == command) {
            item.text = text;
            return true;
        }
    }
    return false;
}

bool SystemMenu::setChecked(unsigned command, bool checked) {
    for (auto& item : items_) {
        if (!item.separator && item.command == command) {
            item.checked = checked;
            return true;
        }
    }
    return false;
}

void SystemMenu::insertSeparatorAt(std::size_t position) {
    MenuItem separator;
    separator.separator = true;
    // An iterator past the end would be invalid: in a menu of 9 items, position 12 becomes 9.
    if (position > items_.size()) {
        position = items_.size();
    }
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(position), separator);
}

void SystemMenu::append(unsigned command, std::string_view text) {
    MenuItem item;
    item.command = command;
    item.text = text;
    items_.push_back(item);
}

// The pointer leads into the vector, so it must not be kept across adding or removing items.
const MenuItem* SystemMenu::find(unsigned command) const {
    for (const auto& item : items_) {
        if (!item.separator && item.command == command) {
            return &item;
        }
    }
    return nullptr;
}

}  // namespace platform
