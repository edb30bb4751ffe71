/*
 * Chooses which interface, and which of its IPv4 addresses, stands for the connection.
 * FindConnectionAddress takes one list from NetworkInterfaces and tries its candidates in order;
 * addressOf looks an entry up by name, and usableAddress judges the entry and picks the address.
 * The interfaces object is asked anew on every call, and no state is kept here between calls.
 */
#include "platform/networkinterfaces.h"

#include <algorithm>

namespace platform {

namespace {

// The first address that can carry traffic to the outside, when the interface can.
std::optional<Ipv4Address> usableAddress(const NetworkInterface& nic) {
    if (!nic.up || !nic.running || nic.loopback) {
        return std::nullopt;
    }
    const auto it = std::find_if(nic.addresses.begin(), nic.addresses.end(),
                                 [](const Ipv4Address& a) { return !isLoopbackAddress(a); });
    return it == nic.addresses.end() ? std::nullopt : std::optional<Ipv4Address>(*it);
}

// The first entry with the name decides: when it is down or has no usable address the answer is
// nullopt, and no other interface stands in for it.
std::optional<ConnectionAddress> addressOf(const std::vector<NetworkInterface>& all,
                                           std::string_view name) {
    for (const NetworkInterface& nic : all) {
        if (nic.name == name) {
            if (const auto address = usableAddress(nic)) {
                return ConnectionAddress{nic.name, *address};
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

bool InterfaceRunning(NetworkInterfaces& interfaces, std::string_view name) {
    for (const NetworkInterface& nic : interfaces.list()) {
        if (nic.name == name) {
            return nic.up && nic.running && !nic.loopback;
        }
    }
    return false;
}

std::vector<std::string> TriggerInterfaceNames(NetworkInterfaces& interfaces) {
    std::vector<std::string> names;
    for (const NetworkInterface& nic : interfaces.list()) {
        if (!nic.loopback) {
            names.push_back(nic.name);
        }
    }
    return names;
}

std::optional<ConnectionAddress> FindConnectionAddress(NetworkInterfaces& interfaces,
                                                       std::string_view preferred) {
    // One copy serves both the point-to-point pass and the route lookup, so both judge the same
    // flags and addresses.
    const std::vector<NetworkInterface> all = interfaces.list();
    if (!preferred.empty()) {
        return addressOf(all, preferred);
    }
    // An unusable point-to-point link is passed over, not final: with ppp0 down and the default
    // route on eth0, the loop ends without a result and eth0 is tried below.
    for (const NetworkInterface& nic : all) {
        if (nic.pointToPoint) {
            if (const auto address = usableAddress(nic)) {
                return ConnectionAddress{nic.name, *address};
            }
        }
    }
    const std::string route = interfaces.defaultRouteInterface();
    return route.empty() ? std::nullopt : addressOf(all, route);
}

}  // namespace platform
