/*
 * Each lookup gets a handle and goes either into due_, with the tick at which its reply falls due,
 * or into waiting_, where it stays until cancelled. deliverDue() takes the due ones out in tick
 * order, stores a successful entry in replies_ and then calls the handler, which can fetch the
 * entry with takeReply(). Requests and cancels are logged for the test to read.
 */
#include "platform/simulated/scriptedhostlookup.h"

#include <algorithm>

namespace platform {

namespace {
// The signed difference keeps the order right when the 32-bit tick count wraps: from 0xFFFFFFF0 to
// 0x10 is 32, a moment ahead.
std::int32_t ticksUntil(std::uint32_t from, std::uint32_t to) {
    return static_cast<std::int32_t>(to - from);
}
}  // namespace

int ScriptedHostLookup::startLookup(const std::string& name, LookupReplyHandler onReply) {
    const int handle = nextHandle_++;
    const std::uint32_t now = clock_.tickCount();
    requests_.push_back({handle, name, onReply, now});
    Reply reply = never();
    if (auto it = scripts_.find(name); it != scripts_.end() && !it->second.empty()) {
        reply = it->second.front();
        if (it->second.size() > 1) {
            it->second.pop_front();
        }
    }
    if (reply.afterMs) {
        const std::uint32_t afterMs = *reply.afterMs;
        due_.push_back({handle, std::move(onReply), now + afterMs, std::move(reply)});
        if (wakeUp_) {
            wakeUp_(afterMs);
        }
    } else {
        waiting_.push_back(handle);
    }
    return handle;
}

void ScriptedHostLookup::cancel(int handle) {
    cancels_.push_back(handle);
    std::erase_if(due_, [handle](const Due& d) { return d.handle == handle; });
    std::erase(waiting_, handle);
}

void ScriptedHostLookup::cancelAll() {
    // Copied first, because cancel() erases from both lists.
    std::vector<int> handles = waiting_;
    for (const Due& d : due_) {
        handles.push_back(d.handle);
    }
    for (const int handle : handles) {
        cancel(handle);
    }
}

HostEntry ScriptedHostLookup::takeReply(int handle) {
    return replies_.take(handle);
}

void ScriptedHostLookup::deliverDue() {
    const std::uint32_t now = clock_.tickCount();
    while (true) {
        auto next = std::min_element(due_.begin(), due_.end(), [now](const Due& a, const Due& b) {
            return ticksUntil(now, a.tick) < ticksUntil(now, b.tick);
        });
        if (next == due_.end() || ticksUntil(now, next->tick) > 0) {
            return;
        }
        // Moved out and erased before the handler runs: the handler may start or cancel lookups,
        // which changes due_ and would invalidate the iterator.
        const Due due = std::move(*next);
        due_.erase(next);
        if (due.reply.error == 0) {
            replies_.put(due.handle, due.reply.entry);
        }
        if (due.onReply) {
            due.onReply({due.handle, due.reply.error});
        }
    }
}

std::optional<std::uint32_t> ScriptedHostLookup::nextDueTick() const {
    if (due_.empty()) {
        return std::nullopt;
    }
    const std::uint32_t now = clock_.tickCount();
    auto next = std::min_element(due_.begin(), due_.end(), [now](const Due& a, const Due& b) {
        return ticksUntil(now, a.tick) < ticksUntil(now, b.tick);
    });
    return next->tick;
}

}  // namespace platform
