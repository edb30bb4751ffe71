#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/messages.h"

namespace platform {

struct HostEntry {
    std::string officialName;
    std::vector<std::array<std::uint8_t, 4>> addresses;  // IPv4, network order
};

// A lookup's answer: which request it answers, and its error code (0: success,
// the entry is there to take with takeReply).
struct LookupReply {
    int handle = 0;
    unsigned error = 0;
    bool succeeded() const { return error == 0; }
};

// The answer a reply message carries: the handle in wParam, the error code in
// the high word of lParam. Only the window's dispatch reads the message; what it
// hands on is the typed answer.
inline LookupReply LookupReplyOf(WParam wParam, LParam lParam) {
    return {static_cast<int>(wParam), highWord(lParam)};
}

// The local host name and asynchronous name lookups. A reply is posted to the
// poster given at construction as message `replyMessage` with wParam = the
// request's handle and the error code in the high word of lParam (0 = success);
// the entry itself is then read with takeReply(handle).
class HostLookup {
public:
    virtual ~HostLookup() = default;
    virtual std::string localHostName() = 0;
    // Starts a lookup of `name`; returns its handle (never 0).
    virtual int startLookup(const std::string& name, unsigned replyMessage) = 0;
    // Abandons a request: no reply message arrives for it.
    virtual void cancel(int handle) = 0;
    // Abandons every outstanding request.
    virtual void cancelAll() = 0;
    // The entry of a reply that has been posted; empty when there is none.
    virtual HostEntry takeReply(int handle) = 0;
    // Lookups from now on answer with the address of this network interface only
    // ("": the usual choice). Faces that resolve names ignore it.
    virtual void preferInterface(const std::string& name) { (void)name; }
};

}  // namespace platform
