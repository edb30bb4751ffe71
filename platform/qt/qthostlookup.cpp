#include "platform/qt/qthostlookup.h"

#include <QHostInfo>
#include <QMetaObject>
#include <climits>

namespace platform {

QtHostLookup::QtHostLookup(MessagePoster& poster, NetworkInterfaces& interfaces)
    : poster_(poster), interfaces_(interfaces) {}

QtHostLookup::~QtHostLookup() {
    cancelAll();
}

std::string QtHostLookup::localHostName() {
    return QHostInfo::localHostName().toStdString();
}

int QtHostLookup::startLookup(const std::string& name, unsigned replyMessage) {
    const int handle = nextHandle_;
    nextHandle_ = nextHandle_ == INT_MAX ? 1 : nextHandle_ + 1;
    pending_.insert(handle);
    QMetaObject::invokeMethod(
        this, [this, handle, name, replyMessage] { answer(handle, name, replyMessage); },
        Qt::QueuedConnection);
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

void QtHostLookup::answer(int handle, const std::string& name, unsigned replyMessage) {
    if (pending_.erase(handle) == 0) {
        return;  // cancelled
    }
    unsigned error = kNoAddress;
    if (const auto found = FindConnectionAddress(interfaces_, preferred_)) {
        replies_.put(handle, HostEntry{name, {found->address}});
        error = 0;
    }
    poster_.postMessage(replyMessage, static_cast<WParam>(handle), makeLParam(0, error));
}

}  // namespace platform
