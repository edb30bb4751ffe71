#include "platform/qt/qthostlookup.h"

#include <algorithm>

#include <QHostAddress>
#include <QHostInfo>
#include <QObject>
#include <climits>

namespace platform {

QtHostLookup::QtHostLookup(MessagePoster& poster) : poster_(poster) {}

QtHostLookup::~QtHostLookup() {
    cancelAll();
}

std::string QtHostLookup::localHostName() {
    return QHostInfo::localHostName().toStdString();
}

int QtHostLookup::startLookup(const std::string& name, unsigned replyMessage) {
    const int handle = nextHandle_;
    nextHandle_ = nextHandle_ == INT_MAX ? 1 : nextHandle_ + 1;
    // The reply is always queued, so it cannot arrive before the handle is recorded.
    const int id =
        QHostInfo::lookupHost(QString::fromStdString(name), this, SLOT(onResult(QHostInfo)));
    pending_[handle] = {id, replyMessage};
    return handle;
}

void QtHostLookup::cancel(int handle) {
    const auto it = pending_.find(handle);
    if (it == pending_.end()) {
        return;
    }
    QHostInfo::abortHostLookup(it->second.qtId);
    pending_.erase(it);
}

void QtHostLookup::cancelAll() {
    while (!pending_.empty()) {
        cancel(pending_.begin()->first);
    }
}

HostEntry QtHostLookup::takeReply(int handle) {
    return replies_.take(handle);
}

void QtHostLookup::onResult(const QHostInfo& info) {
    const auto it = std::find_if(pending_.begin(), pending_.end(), [&info](const auto& p) {
        return p.second.qtId == info.lookupId();
    });
    if (it == pending_.end()) {
        return;  // cancelled
    }
    const int handle = it->first;
    const unsigned replyMessage = it->second.replyMessage;
    pending_.erase(it);
    HostEntry entry;
    entry.officialName = info.hostName().toStdString();
    for (const QHostAddress& address : info.addresses()) {
        bool isIpv4 = false;
        const quint32 value = address.toIPv4Address(&isIpv4);
        if (isIpv4) {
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
        replies_.put(handle, std::move(entry));
    }
    poster_.postMessage(replyMessage, static_cast<WParam>(handle), makeLParam(0, error));
}

}  // namespace platform
