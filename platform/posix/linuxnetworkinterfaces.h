#pragma once

#include <string>
#include <string_view>

#include "platform/networkinterfaces.h"

namespace platform {

// The kernel's view of this network namespace: getifaddrs(3) for the interfaces,
// their flags and IPv4 addresses, /proc/net/route for the default route. Each call
// asks afresh (a few system calls, nothing blocks).
class LinuxNetworkInterfaces final : public NetworkInterfaces {
public:
    std::vector<NetworkInterface> list() override;
    std::string defaultRouteInterface() override;
};

// The interface of the lowest-metric IPv4 default route in the text of
// /proc/net/route; "" when it holds none.
std::string DefaultRouteInterfaceIn(std::string_view routeTable);

}  // namespace platform
