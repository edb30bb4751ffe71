#pragma once

#include <QObject>
#include <map>

#include "platform/hostlookup.h"
#include "platform/hostreplies.h"

class QHostInfo;

namespace platform {

// Host lookups through QHostInfo. The reply message is posted from Qt's event
// loop; the entry holds the name looked up as its official name (QHostInfo does
// not report a canonical one) and the IPv4 addresses in the resolver's order.
// Replies come to a slot rather than a functor: Qt 6.4 leaks a functor's
// storage when its lookup is aborted before it ran.
class QtHostLookup final : public QObject, public HostLookup {
    Q_OBJECT

public:
    // Error codes in the high word of the reply's lParam, numbered as WinSock does.
    static constexpr unsigned kHostNotFound = 11001;
    static constexpr unsigned kNoRecovery = 11003;
    static constexpr unsigned kNoAddress = 11004;  // the name has no IPv4 address

    explicit QtHostLookup(MessagePoster& poster);
    ~QtHostLookup() override;  // abandons outstanding lookups: nothing is posted later
    QtHostLookup(const QtHostLookup&) = delete;
    QtHostLookup& operator=(const QtHostLookup&) = delete;

    std::string localHostName() override;
    int startLookup(const std::string& name, unsigned replyMessage) override;
    void cancel(int handle) override;
    void cancelAll() override;
    HostEntry takeReply(int handle) override;

private slots:
    void onResult(const QHostInfo& info);

private:
    struct Pending {
        int qtId;
        unsigned replyMessage;
    };

    MessagePoster& poster_;
    std::map<int, Pending> pending_;  // by our handle
    HostReplies replies_;             // posted, not yet taken
    int nextHandle_ = 1;
};

}  // namespace platform
