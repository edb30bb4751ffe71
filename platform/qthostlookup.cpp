/*
 * Resolves host names through QHostInfo and reports a result as a posted message plus an entry to
 * collect. startLookup maps its own handle to Qt's lookup id in pending_; onResult removes the
 * handle, turns the result into an entry or an error code and posts replyMessage; takeReply then
 * moves the entry out. A result whose handle is no longer pending is ignored.
 */
#include "platform/qthostlookup.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QObject>
#include <climits>

namespace platform {

namespace {
// Replies nobody takes are dropped beyond this many, oldest first.
constexpr std::size_t kKeptReplies = 16;
}  // namespace

QtHostLookup::QtHostLookup(MessagePoster& poster)
    : poster_(poster), context_(std::make_unique<QObject>()) {}

QtHostLookup::~QtHostLookup() {
    cancelAll();
}

std::string QtHostLookup::localHostName() {
    return QHostInfo::localHostName().toStdString();
}

int QtHostLookup::startLookup(const std::string& name, unsigned replyMessage) {
    const int handle = nextHandle_;
    nextHandle_ = nextHandle_ == INT_MAX ? 1 : nextHandle_ + 1;
    // -1 means that Qt's id is not known yet. The handle is entered before lookupHost, so a result
    // delivered during that call would still find it.
    pending_[handle] = -1;
    const int id = QHostInfo::lookupHost(QString::fromStdString(name), context_.get(),
                                         [this, handle, replyMessage](const QHostInfo& info) {
                                             onResult(handle, replyMessage, info);
                                         });
    // Looked up again rather than assigned through pending_[handle], which would bring back a
    // handle that has already been answered.
    if (auto it = pending_.find(handle); it != pending_.end()) {
        it->second = id;
    }
    return handle;
}

void QtHostLookup::cancel(int handle) {
    const auto it = pending_.find(handle);
    if (it == pending_.end()) {
        return;
    }
    if (it->second >= 0) {
        QHostInfo::abortHostLookup(it->second);
    }
    pending_.erase(it);
}

void QtHostLookup::cancelAll() {
    // cancel erases the entry it is given, so the loop takes the first one afresh instead of
    // keeping an iterator.
    while (!pending_.empty()) {
        cancel(pending_.begin()->first);
    }
}

HostEntry QtHostLookup::takeReply(int handle) {
    const auto it = replies_.find(handle);
    if (it == replies_.end()) {
        // An unknown handle, a failed lookup or a second take gives an empty entry.
        return {};
    }
    HostEntry entry = std::move(it->second);
    replies_.erase(it);
    return entry;
}

void QtHostLookup::onResult(int handle, unsigned replyMessage, const QHostInfo& info) {
    if (pending_.erase(handle) == 0) {
        return;  // cancelled
    }
    HostEntry entry;
    entry.officialName = info.hostName().toStdString();
    for (const QHostAddress& address : info.addresses()) {
        bool isIpv4 = false;
        const quint32 value = address.toIPv4Address(&isIpv4);
        if (isIpv4) {
            // The first octet is in the highest byte: 0x0A000001 becomes 10, 0, 0, 1.
            entry.addresses.push_back(
                {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                 static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
        }
    }
    unsigned error = 0;
    if (info.error() == QHostInfo::HostNotFound) {
        error = kHostNotFound;
    } else if (info.error() != QHostInfo::NoError) {
        error = kNoRecovery;
    } else if (entry.addresses.empty()) {
        error = kNoAddress;  // a success must carry an address to take
    }
    if (error == 0) {
        if (replies_.size() >= kKeptReplies) {
            // begin() is the lowest handle: with replies 1 to 16 kept, storing 17 drops 1.
            replies_.erase(replies_.begin());
        }
        replies_[handle] = std::move(entry);
    }
    poster_.postMessage(replyMessage, static_cast<WParam>(handle), makeLParam(0, error));
}

}  // namespace platform
