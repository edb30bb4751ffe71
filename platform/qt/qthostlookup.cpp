/*
 * Answers host lookups from the machine's own interfaces instead of a resolver. startLookup()
 * files the handler in pending_ and queues answer(), which stores any address found for
 * takeReply() and then calls the handler; cancelling removes the pending entry, so the queued call
 * finds nothing to do.
 */
#include "platform/qt/qthostlookup.h"

#include <unistd.h>
#include <QMetaObject>
#include <climits>

namespace platform {

QtHostLookup::QtHostLookup(NetworkInterfaces& interfaces) : interfaces_(interfaces) {}

QtHostLookup::~QtHostLookup() {
    cancelAll();
}

// The machine's own name, as gethostname(2) gives it (a name that fills the
// buffer may come without its terminator: the last byte stays NUL).
std::string QtHostLookup::localHostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
}

int QtHostLookup::startLookup(const std::string& name, LookupReplyHandler onReply) {
    const int handle = nextHandle_;
    // Wraps from INT_MAX to 1, so handles stay positive.
    nextHandle_ = nextHandle_ == INT_MAX ? 1 : nextHandle_ + 1;
    pending_[handle] = std::move(onReply);
    QMetaObject::invokeMethod(
        this, [this, handle, name] { answer(handle, name); }, Qt::QueuedConnection);
    return handle;
}

void QtHostLookup::cancel(int handle) {
    pending_.erase(handle);
}

void QtHostLookup::cancelAll() {
    pending_.clear();
}

HostEntry QtHostLookup::takeReply(int handle) {
    return replies_.take(handle);
}

void QtHostLookup::answer(int handle, const std::string& name) {
    const auto request = pending_.find(handle);
    if (request == pending_.end()) {
        return;  // cancelled
    }
    // Moved out and erased before the call, so the handler may itself start or cancel lookups.
    const LookupReplyHandler onReply = std::move(request->second);
    pending_.erase(request);
    unsigned error = kNoAddress;
    if (const auto found = FindConnectionAddress(interfaces_, preferred_)) {
        // Stored before the handler runs, so it can take the entry at once.
        replies_.put(handle, HostEntry{name, {found->address}});
        error = 0;
    }
    if (onReply) {
        onReply({handle, error});
    }
}

}  // namespace platform
