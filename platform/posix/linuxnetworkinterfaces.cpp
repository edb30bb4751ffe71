#include "platform/posix/linuxnetworkinterfaces.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>

namespace platform {

std::vector<NetworkInterface> LinuxNetworkInterfaces::list() {
    std::vector<NetworkInterface> out;
    ifaddrs* all = nullptr;
    if (::getifaddrs(&all) != 0) {
        return out;
    }
    for (const ifaddrs* it = all; it != nullptr; it = it->ifa_next) {
        if (it->ifa_name == nullptr) {
            continue;
        }
        auto nic = std::find_if(out.begin(), out.end(),
                                [it](const NetworkInterface& n) { return n.name == it->ifa_name; });
        if (nic == out.end()) {
            out.emplace_back();
            out.back().name = it->ifa_name;
            nic = out.end() - 1;
        }
        nic->up = (it->ifa_flags & IFF_UP) != 0;
        nic->running = (it->ifa_flags & IFF_RUNNING) != 0;
        nic->loopback = (it->ifa_flags & IFF_LOOPBACK) != 0;
        nic->pointToPoint = (it->ifa_flags & IFF_POINTOPOINT) != 0;
        if (it->ifa_addr != nullptr && it->ifa_addr->sa_family == AF_INET) {
            in_addr address{};
            std::memcpy(&address, &reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr,
                        sizeof address);
            Ipv4Address bytes{};
            std::memcpy(bytes.data(), &address.s_addr, bytes.size());  // already network order
            nic->addresses.push_back(bytes);
        }
    }
    ::freeifaddrs(all);
    return out;
}

std::string LinuxNetworkInterfaces::defaultRouteInterface() {
    std::ifstream file("/proc/net/route");
    std::stringstream text;
    text << file.rdbuf();
    return DefaultRouteInterfaceIn(text.str());
}

std::string DefaultRouteInterfaceIn(std::string_view routeTable) {
    std::istringstream lines{std::string(routeTable)};
    std::string line;
    std::getline(lines, line);  // the column titles
    std::string best;
    unsigned long bestMetric = ULONG_MAX;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        unsigned long destination = 0, gateway = 0, flags = 0, refs = 0, use = 0, metric = 0,
                      mask = 0;
        fields >> name >> std::hex >> destination >> gateway >> flags >> std::dec >> refs >> use >>
            metric >> std::hex >> mask;
        if (!fields || destination != 0 || mask != 0 || (flags & RTF_UP) == 0) {
            continue;
        }
        if (best.empty() || metric < bestMetric) {
            best = name;
            bestMetric = metric;
        }
    }
    return best;
}

}  // namespace platform
