/*
 * Checks which interface and address are taken as the connection's, using simulated interfaces,
 * and how the default route is read from the kernel's route table text. The choice is a table of
 * cases: each one fills a simulated set of interfaces, calls FindConnectionAddress and compares
 * the answer as one string. The route table parser is tested separately on literal text, so no
 * case here depends on the machine's own network.
 */
#include "platform/networkinterfaces.h"

#include <gtest/gtest.h>

#include "platform/posix/linuxnetworkinterfaces.h"
#include "platform/simulated/simulatednetworkinterfaces.h"

namespace {

using platform::NetworkInterface;

// The braces fill the fields by position: name, up, running, loopback, point-to-point, addresses.
NetworkInterface lo() {
    return {"lo", true, true, true, false, {{127, 0, 0, 1}}};
}
// An ordinary link, neither loopback nor point-to-point. Being up and running are separate
// switches, because a link can be enabled and still have no carrier.
NetworkInterface eth(const char* name, platform::Ipv4Address a, bool up = true,
                     bool running = true) {
    return {name, up, running, false, false, {a}};
}
NetworkInterface ppp(const char* name, platform::Ipv4Address a, bool running = true) {
    return {name, true, running, false, true, {a}};
}

// defaultRoute names the interface that carries the default route, and an empty preferred leaves
// the choice automatic.
struct ChoiceCase {
    const char* what;
    std::vector<NetworkInterface> interfaces;
    std::string defaultRoute;
    std::string preferred;
    std::string expected;  // "interface a.b.c.d", or "" for none
};

std::string describe(const std::optional<platform::ConnectionAddress>& found) {
    if (!found) {
        return "";
    }
    const auto& a = found->address;
    return found->interfaceName + " " + std::to_string(a[0]) + "." + std::to_string(a[1]) + "." +
           std::to_string(a[2]) + "." + std::to_string(a[3]);
}

TEST(ConnectionAddress, TheInterfaceCarryingTheConnectionIsChosen) {
    const std::vector<ChoiceCase> cases = {
        {"nothing but loopback", {lo()}, "lo", "", ""},
        {"default route's interface",
         {lo(), eth("eth0", {192, 168, 1, 2})},
         "eth0",
         "",
         "eth0 192.168.1.2"},
        {"no default route", {lo(), eth("eth0", {192, 168, 1, 2})}, "", "", ""},
        {"point-to-point before the default route",
         {lo(), eth("eth0", {192, 168, 1, 2}), ppp("ppp0", {10, 64, 3, 4})},
         "eth0",
         "",
         "ppp0 10.64.3.4"},
        {"a link without carrier does not count",
         {lo(), eth("eth0", {192, 168, 1, 2}), ppp("ppp0", {10, 64, 3, 4}, false)},
         "eth0",
         "",
         "eth0 192.168.1.2"},
        {"default route on a down interface",
         {lo(), eth("eth0", {192, 168, 1, 2}, false)},
         "eth0",
         "",
         ""},
        {"loopback address on another interface",
         {lo(), eth("eth0", {127, 0, 1, 1})},
         "eth0",
         "",
         ""},
        {"first outside address taken",
         {lo(),
          NetworkInterface{"eth0", true, true, false, false, {{127, 0, 1, 1}, {10, 1, 1, 1}}}},
         "eth0",
         "",
         "eth0 10.1.1.1"},
        {"interface without address",
         {lo(), NetworkInterface{"eth0", true, true, false, false, {}}},
         "eth0",
         "",
         ""},
        {"preferred interface alone",
         {lo(), eth("eth0", {192, 168, 1, 2}), ppp("ppp0", {10, 64, 3, 4})},
         "eth0",
         "eth0",
         "eth0 192.168.1.2"},
        {"preferred interface down: none",
         {lo(), eth("wlan0", {192, 168, 1, 2}, true, false)},
         "wlan0",
         "wlan0",
         ""},
        {"preferred loopback: none", {lo()}, "lo", "lo", ""},
    };
    for (const ChoiceCase& c : cases) {
        // Made anew for each case, so no interface or route carries over from the one before.
        platform::SimulatedNetworkInterfaces interfaces;
        interfaces.interfaces = c.interfaces;
        interfaces.defaultRoute = c.defaultRoute;
        EXPECT_EQ(describe(platform::FindConnectionAddress(interfaces, c.preferred)), c.expected)
            << c.what;
    }
}

TEST(ConnectionAddress, DefaultRouteIsReadFromTheRouteTable) {
    const std::string header =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    EXPECT_EQ(platform::DefaultRouteInterfaceIn(header), "");
    // A default route has destination and mask zero, which rules out the first eth0 row. The tun0
    // row has the lowest metric, 0, but its flags lack the up bit. That leaves wlan0 at 600 and
    // eth0 at 100, so eth0 is the answer although it comes later in the table.
    EXPECT_EQ(platform::DefaultRouteInterfaceIn(
                  header + "eth0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
                           "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                           "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                           "tun0\t00000000\t00000000\t0000\t0\t0\t0\t00000000\t0\t0\t0\n"),
              "eth0")
        << "the lowest metric of the routes that are up";
    // A line without the expected columns is passed over and gives no interface name.
    EXPECT_EQ(platform::DefaultRouteInterfaceIn(header + "garbage line\n"), "");
}

}  // namespace
