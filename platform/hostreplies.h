#pragma once

#include <cstddef>
#include <map>

#include "platform/hostlookup.h"

namespace platform {

// Lookup replies that have been posted and not yet taken, by request handle.
// Keeps at most `limit`, dropping the oldest, so replies nobody takes cannot
// pile up over months of seeking.
class HostReplies {
public:
    explicit HostReplies(std::size_t limit = 16) : limit_(limit) {}

    void put(int handle, HostEntry entry) {
        if (replies_.size() >= limit_ && replies_.count(handle) == 0) {
            replies_.erase(replies_.begin());
        }
        replies_[handle] = std::move(entry);
    }
    // The reply of `handle`, removed; empty when there is none.
    HostEntry take(int handle) {
        const auto it = replies_.find(handle);
        if (it == replies_.end()) {
            return {};
        }
        HostEntry entry = std::move(it->second);
        replies_.erase(it);
        return entry;
    }

private:
    std::size_t limit_;
    std::map<int, HostEntry> replies_;
};

}  // namespace platform
