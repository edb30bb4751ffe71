#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <functional>

namespace platform {

struct HostEntry {
    std::string officialName;
    std::vector<std::array<std::uint8_t, 4>> addresses;  // IPv4, network order
};

// A lookup's answer: which request it answers, and its error code (0: success,
// the entry is there to take with takeReply; others numbered as WinSock does).
struct LookupReply {
    int handle = 0;
    unsigned error = 0;
    bool succeeded() const { return error == 0; }
};
using LookupReplyHandler = std::function<void(const LookupReply&)>;

// The local host name and asynchronous name lookups. A request's answer comes
// later, never during startLookup, to the handler given with it (from the event
// loop, or as the simulated clock reaches it), as an asynchronous resolver's
// does; a cancelled request answers nothing.
class HostLookup {
public:
    virtual ~HostLookup() = default;
    virtual std::string localHostName() = 0;
    // Starts a lookup of `name`; returns its handle (never 0).
    virtual int startLookup(const std::string& name, LookupReplyHandler onReply) = 0;
    // Abandons a request: no answer comes for it.
    virtual void cancel(int handle) = 0;
    // Abandons every outstanding request.
    virtual void cancelAll() = 0;
    // The entry of a request that has been answered; empty when there is none.
    virtual HostEntry takeReply(int handle) = 0;
    // Lookups from now on answer with the address of this network interface only
    // ("": the usual choice). Faces that resolve names ignore it.
    virtual void preferInterface(const std::string& name) { (void)name; }
};

}  // namespace platform
