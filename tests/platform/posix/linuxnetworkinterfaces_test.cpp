#include "platform/posix/linuxnetworkinterfaces.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "tests/support/netns.h"

namespace {

std::string describe(const std::optional<platform::ConnectionAddress>& found) {
    if (!found) {
        return "none";
    }
    const auto& a = found->address;
    return found->interfaceName + " " + std::to_string(a[0]) + "." + std::to_string(a[1]) + "." +
           std::to_string(a[2]) + "." + std::to_string(a[3]);
}

// The choice once it has settled (a veth gets its carrier a moment after both ends
// are up), waiting at most two seconds for `expected`. One object throughout, so
// its kept answers must follow the kernel's change announcements.
std::string settledChoice(platform::LinuxNetworkInterfaces& interfaces,
                          const std::string& expected) {
    std::string seen;
    for (int i = 0; i < 100; ++i) {
        seen = describe(platform::FindConnectionAddress(interfaces));
        if (seen == expected) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return seen;
}

// A tun device named `name` held open by this process: a point-to-point link with
// its carrier, as pppd's ppp0 is. -1 when the machine offers no tun devices.
int openTun(const char* name) {
    const int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    ifreq request{};
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    if (::ioctl(fd, TUNSETIFF, &request) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What the real face chooses at each step, as lines "step: choice", worked out in a
// child process that lives in the namespace.
std::string stepsInNamespace(const testsupport::NetworkNamespace& ns) {
    int out[2];
    if (::pipe(out) != 0) {
        return "no pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        std::string text;
        std::optional<platform::LinuxNetworkInterfaces> interfaces;
        const auto step = [&](const char* name, const std::string& expected) {
            text += std::string(name) + ": " + settledChoice(*interfaces, expected) + "\n";
        };
        const auto sh = [](const char* command) { return ::system(command) == 0; };
        if (!ns.enter()) {
            text = "cannot enter\n";
        } else {
            interfaces.emplace();  // made inside the namespace
            step("loopback only", "none");
            const bool veth =
                sh("ip link add kxa type veth peer name kxb && "
                   "ip addr add 10.200.0.2/24 dev kxa && ip link set kxa up && "
                   "ip link set kxb up && ip route add default via 10.200.0.1");
            step(veth ? "default route" : "veth refused", "kxa 10.200.0.2");
            const int tun = openTun("kxppp0");
            if (tun >= 0 && sh("ip addr add 10.64.0.5 peer 10.64.0.1 dev kxppp0 && "
                               "ip link set kxppp0 up")) {
                step("point-to-point", "kxppp0 10.64.0.5");
                ::close(tun);  // the link loses its carrier, as when pppd ends
            }
            step("link closed", "kxa 10.200.0.2");
            sh("ip link set kxb down");
            step("peer down", "none");
        }
        (void)!::write(out[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    return text;
}

TEST(LinuxNetworkInterfaces, ChoosesTheLinkThatCarriesTheConnectionNeverLoopback) {
    testsupport::NetworkNamespace ns;
    if (!ns.available()) {
        GTEST_SKIP() << ns.whyNot();
    }
    const std::string steps = stepsInNamespace(ns);
    std::string expected =
        "loopback only: none\n"
        "default route: kxa 10.200.0.2\n";
    if (steps.find("point-to-point") != std::string::npos) {
        expected += "point-to-point: kxppp0 10.64.0.5\n";
    } else {
        std::cout << "[ NOTE ] no tun device here: the point-to-point step was left out\n";
    }
    expected +=
        "link closed: kxa 10.200.0.2\n"
        "peer down: none\n";
    EXPECT_EQ(steps, expected);
}

TEST(LinuxNetworkInterfaces, ListsLoopbackWithItsFlags) {
    platform::LinuxNetworkInterfaces interfaces;
    bool sawLoopback = false;
    for (const platform::NetworkInterface& nic : interfaces.list()) {
        if (nic.name == "lo") {
            sawLoopback = nic.loopback;
        }
    }
    EXPECT_TRUE(sawLoopback);
}

}  // namespace
