/*
 * Answers interface and default route questions from a cache that is renewed when the kernel
 * reports a change. list and defaultRouteInterface both go through refresh, which asks changed to
 * drain the netlink socket and, if needed, rereads interfaces and route together. The socket is
 * opened once in the constructor and closed in the destructor. The members are used without a
 * lock, so calls on one object must not overlap.
 */
#include "platform/posix/linuxnetworkinterfaces.h"

#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

// getifaddrs returns one entry per address, so entries are merged by name: two IPv4 entries for
// eth0 become one interface with two addresses. If the call fails, the list is empty.
std::vector<NetworkInterface> readInterfaces() {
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
        // An entry may have no address at all, or one of another family; its interface is still
        // listed, just without an address from that entry.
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

std::string readDefaultRoute() {
    std::ifstream file("/proc/net/route");
    std::stringstream text;
    text << file.rdbuf();
    return DefaultRouteInterfaceIn(text.str());
}

}  // namespace

LinuxNetworkInterfaces::LinuxNetworkInterfaces() {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE;
    // Binding is what joins the event groups. If it fails, the socket is closed and events_ stays
    // -1, which makes changed() answer true on every call.
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        events_ = fd;
    } else if (fd >= 0) {
        ::close(fd);
    }
}

LinuxNetworkInterfaces::~LinuxNetworkInterfaces() {
    if (events_ >= 0) {
        ::close(events_);
    }
}

bool LinuxNetworkInterfaces::changed() {
    if (events_ < 0) {
        return true;
    }
    bool any = false;
    char buffer[8192];
    for (;;) {
        // The events are counted as a sign of change but not parsed, so one longer than the buffer
        // does no harm. The loop runs until the queue is empty, so a burst of events causes one
        // reread.
        const ssize_t got = ::recv(events_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
            any = true;
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // ENOBUFS: events were lost, so anything may have changed.
        return any || (got < 0 && errno == ENOBUFS);
    }
}

void LinuxNetworkInterfaces::refresh() {
    // Drained before the read: a change during it shows at the next call.
    if (changed() || !fresh_) {
        // Both answers are reread together because changed() has already consumed the events:
        // renewing just one would leave the other stale with nothing left to announce it.
        interfaces_ = readInterfaces();
        defaultRoute_ = readDefaultRoute();
        // Set only when a socket can report later changes.
        fresh_ = events_ >= 0;
    }
}

std::vector<NetworkInterface> LinuxNetworkInterfaces::list() {
    refresh();
    return interfaces_;
}

std::string LinuxNetworkInterfaces::defaultRouteInterface() {
    refresh();
    return defaultRoute_;
}

// Takes the lowest metric among the usable default routes; on a tie the earlier line stays, so
// metrics 600, 100, 100 select the second.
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
        // The base must switch with the columns: addresses, flags and mask are hexadecimal, while
        // the counters and the metric are decimal. Read as hex, a metric of 100 would become 256.
        fields >> name >> std::hex >> destination >> gateway >> flags >> std::dec >> refs >> use >>
            metric >> std::hex >> mask;
        // A default route has both destination and mask zero; a line too short to fill the fields,
        // or a route that is not up, is skipped.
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
