#pragma once

#include <string>
#include <string_view>

#include "platform/networkinterfaces.h"

namespace platform {

// The kernel's view of this network namespace: getifaddrs(3) for the interfaces,
// their flags and IPv4 addresses, /proc/net/route for the default route.
//
// The answers are kept and asked for again only after the kernel has announced a
// change: a netlink socket subscribed to link, address and route events is read
// without waiting at each call, so a meter asking every second costs one empty
// recv(2) while nothing changes, and no thread or timer polls. Where the socket
// cannot be made, every call asks afresh. Nothing blocks.
class LinuxNetworkInterfaces final : public NetworkInterfaces {
public:
    LinuxNetworkInterfaces();
    ~LinuxNetworkInterfaces() override;
    LinuxNetworkInterfaces(const LinuxNetworkInterfaces&) = delete;
    LinuxNetworkInterfaces& operator=(const LinuxNetworkInterfaces&) = delete;

    std::vector<NetworkInterface> list() override;
    std::string defaultRouteInterface() override;

private:
    // Whether the kernel announced a change since the last call (or cannot tell).
    bool changed();
    void refresh();

    int events_ = -1;  // the netlink socket, -1 without one
    bool fresh_ = false;
    std::vector<NetworkInterface> interfaces_;
    std::string defaultRoute_;
};

// The interface of the lowest-metric IPv4 default route in the text of
// /proc/net/route; "" when it holds none.
std::string DefaultRouteInterfaceIn(std::string_view routeTable);

}  // namespace platform
