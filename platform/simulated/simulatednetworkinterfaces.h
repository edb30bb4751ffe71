#pragma once

#include <string>
#include <vector>

#include "platform/networkinterfaces.h"

namespace platform {

// Network interfaces and a default route that a test sets and edits.
class SimulatedNetworkInterfaces final : public NetworkInterfaces {
public:
    std::vector<NetworkInterface> list() override { return interfaces; }
    std::string defaultRouteInterface() override { return defaultRoute; }

    std::vector<NetworkInterface> interfaces;
    std::string defaultRoute;
};

}  // namespace platform
