#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using Ipv4Address = std::array<std::uint8_t, 4>;  // network order

// One network interface as the kernel reports it.
struct NetworkInterface {
    std::string name;
    bool up = false;            // administratively up (IFF_UP)
    bool running = false;       // has its carrier (IFF_RUNNING)
    bool loopback = false;      // IFF_LOOPBACK
    bool pointToPoint = false;  // a dial-up or tunnel link such as ppp0 (IFF_POINTOPOINT)
    std::vector<Ipv4Address> addresses;
};

// The machine's network interfaces and its IPv4 default route.
class NetworkInterfaces {
public:
    virtual ~NetworkInterfaces() = default;
    // The interfaces present now, in the kernel's order.
    virtual std::vector<NetworkInterface> list() = 0;
    // The interface of the IPv4 default route with the lowest metric; "" when none.
    virtual std::string defaultRouteInterface() = 0;
};

struct ConnectionAddress {
    std::string interfaceName;
    Ipv4Address address{};
};

// The address of the interface that carries the connection: with `preferred`
// given, that interface only; otherwise the first point-to-point interface, else
// the interface of the default route. An interface counts only while it is up and
// running, is no loopback interface and has an address outside 127.0.0.0/8; its
// first such address is taken. Nullopt when no interface qualifies.
std::optional<ConnectionAddress> FindConnectionAddress(NetworkInterfaces& interfaces,
                                                       std::string_view preferred = {});

// Whether the interface `name` is present, up and running (carries traffic), and
// no loopback interface.
bool InterfaceRunning(NetworkInterfaces& interfaces, std::string_view name);

// The names of the interfaces present now, loopback ones left out, in the kernel's
// order: what a trigger list offers beside the dialer titles.
std::vector<std::string> TriggerInterfaceNames(NetworkInterfaces& interfaces);

// Whether `address` lies in 127.0.0.0/8.
inline bool isLoopbackAddress(const Ipv4Address& address) {
    return address[0] == 127;
}

}  // namespace platform
