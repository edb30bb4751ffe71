#pragma once

#include <QObject>
#include <map>

#include "platform/hostlookup.h"
#include "platform/hostreplies.h"
#include "platform/networkinterfaces.h"

namespace platform {

// The host lookup of the running meter. The address it answers with is the one
// of the network interface that carries the connection (FindConnectionAddress:
// a point-to-point link such as ppp0 first, else the default route's interface,
// never a loopback one), not what the host name resolves to: on a Debian machine
// the host name resolves to 127.0.1.1 whether or not a connection runs. The
// official name of the reply is the name asked about.
//
// The answer is worked out on Qt's event loop after startLookup has returned and
// given to the request's handler, so it arrives as an asynchronous reply the way
// a resolver's would. Without a qualifying interface the reply carries
// kNoAddress and no entry: the seek goes on, and the address stays "Not Resolved".
class QtHostLookup final : public QObject, public HostLookup {
    Q_OBJECT

public:
    // The reply's error code, numbered as WinSock does.
    static constexpr unsigned kNoAddress = 11004;  // no interface carries a connection

    explicit QtHostLookup(NetworkInterfaces& interfaces);
    ~QtHostLookup() override;  // abandons outstanding lookups: nothing answers later
    QtHostLookup(const QtHostLookup&) = delete;
    QtHostLookup& operator=(const QtHostLookup&) = delete;

    // Only this interface's address answers from now on ("": the usual choice).
    void setPreferredInterface(const std::string& name) { preferred_ = name; }
    void preferInterface(const std::string& name) override { setPreferredInterface(name); }

    std::string localHostName() override;
    int startLookup(const std::string& name, LookupReplyHandler onReply) override;
    void cancel(int handle) override;
    void cancelAll() override;
    HostEntry takeReply(int handle) override;

private:
    void answer(int handle, const std::string& name);

    NetworkInterfaces& interfaces_;
    std::string preferred_;
    std::map<int, LookupReplyHandler> pending_;  // started, neither answered nor cancelled
    HostReplies replies_;                        // posted, not yet taken
    int nextHandle_ = 1;
};

}  // namespace platform
