#pragma once

#include <map>
#include <memory>

#include "platform/hostlookup.h"

class QObject;
class QHostInfo;

namespace platform {

// Host lookups through QHostInfo. The reply message is posted from Qt's event
// loop; the entry holds the name looked up as its official name (QHostInfo does
// not report a canonical one) and the IPv4 addresses in the resolver's order.
class QtHostLookup final : public HostLookup {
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

private:
    void onResult(int handle, unsigned replyMessage, const QHostInfo& info);

    MessagePoster& poster_;
    std::unique_ptr<QObject> context_;  // Qt calls back through it; deleting it drops the calls
    std::map<int, int> pending_;        // our handle -> Qt's lookup id
    std::map<int, HostEntry> replies_;  // posted, not yet taken
    int nextHandle_ = 1;
};

}  // namespace platform
