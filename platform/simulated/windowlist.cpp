/*
 * Edits and searches a test's list of window titles by exact comparison, so "Clock" does not match
 * "clock".
 */
#include "platform/simulated/windowlist.h"

namespace platform {

bool WindowList::close(const std::string& title) {
    const auto it = std::find(titles_.begin(), titles_.end(), title);
    if (it == titles_.end()) {
        return false;
    }
    titles_.erase(it);
    return true;
}

bool WindowList::findWindow(const std::string& title) {
    // Lookups count even while the list is unavailable.
    ++lookups_;
    return available_ && std::find(titles_.begin(), titles_.end(), title) != titles_.end();
}

}  // namespace platform
