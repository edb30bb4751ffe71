/*
 * Checks that QtHostLookup answers a name with the machine's own interface address and reports
 * through a posted message. A test sets up simulated interfaces, calls startLookup for a handle,
 * runs the event loop so the reply is posted, and then collects the entry with takeReply. The
 * poster only records, so the tests can compare what was posted and when. The lookup works on the
 * caller's poster and interfaces, which therefore have to outlive it.
 */
#include "platform/qt/qthostlookup.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <QCoreApplication>

#include "platform/simulated/simulatednetworkinterfaces.h"

namespace {

struct Posted {
    unsigned message;
    platform::WParam wParam;
    platform::LParam lParam;
};

class RecordingPoster final : public platform::MessagePoster {
public:
    // Nothing is dispatched from here; posts are kept in arrival order for the test to inspect.
    void postMessage(unsigned m, platform::WParam w, platform::LParam l) override {
        posted.push_back({m, w, l});
    }
    std::vector<Posted> posted;
};

constexpr unsigned kReply = 1025;
using platform::NetworkInterface;

// Builds an interface with one address. The third flag, which the "lo" entries in these tests set
// to true, is false here.
NetworkInterface nic(const std::string& name, platform::Ipv4Address address,
                     bool pointToPoint = false) {
    return NetworkInterface{name, true, true, false, pointToPoint, {address}};
}

// `lookup` is declared last because it is constructed from the other two members; it is also
// destroyed before them.
struct LookupFixture {
    RecordingPoster poster;
    platform::SimulatedNetworkInterfaces interfaces;
    platform::QtHostLookup lookup{poster, interfaces};
};

TEST(QtHostLookup, LocalHostNameIsTheMachines) {
    LookupFixture f;
    // The zeroed buffer and the size less one keep the name terminated even if gethostname
    // truncates it.
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    EXPECT_EQ(f.lookup.localHostName(), name);
}

TEST(QtHostLookup, ReplyComesFromTheEventLoopWithTheConnectionsAddress) {
    LookupFixture f;
    f.interfaces.interfaces = {NetworkInterface{"lo", true, true, true, false, {{127, 0, 0, 1}}},
                               nic("eth0", {192, 168, 1, 20})};
    f.interfaces.defaultRoute = "eth0";
    const int handle = f.lookup.startLookup("pc.example", kReply);
    EXPECT_NE(handle, 0);
    EXPECT_TRUE(f.poster.posted.empty()) << "the reply must not come before the handle is known";
    QCoreApplication::processEvents();
    ASSERT_EQ(f.poster.posted.size(), 1u);
    EXPECT_EQ(f.poster.posted[0].message, kReply);
    // The message identifies its request by the handle in wParam. The high word of lParam holds
    // the error, 0 for success.
    EXPECT_EQ(f.poster.posted[0].wParam, static_cast<platform::WParam>(handle));
    EXPECT_EQ(platform::highWord(f.poster.posted[0].lParam), 0u);
    const platform::HostEntry entry = f.lookup.takeReply(handle);
    EXPECT_EQ(entry.officialName, "pc.example");
    ASSERT_EQ(entry.addresses.size(), 1u);
    EXPECT_EQ(entry.addresses[0], (platform::Ipv4Address{192, 168, 1, 20}));
    EXPECT_TRUE(f.lookup.takeReply(handle).addresses.empty()) << "taken once";
}

TEST(QtHostLookup, NoConnectionIsAFailureWithoutAnEntry) {
    LookupFixture f;
    // Loopback is the default route and has an address, yet it does not count as a connection. The
    // failure is still posted, with kNoAddress in the high word, so a caller is not left waiting.
    f.interfaces.interfaces = {NetworkInterface{"lo", true, true, true, false, {{127, 0, 1, 1}}}};
    f.interfaces.defaultRoute = "lo";
    const int handle = f.lookup.startLookup("pc.example", kReply);
    QCoreApplication::processEvents();
    ASSERT_EQ(f.poster.posted.size(), 1u);
    EXPECT_EQ(platform::highWord(f.poster.posted[0].lParam), platform::QtHostLookup::kNoAddress);
    EXPECT_TRUE(f.lookup.takeReply(handle).addresses.empty());

    // Once the link is up the next attempt answers; a preferred interface answers alone.
    f.interfaces.interfaces.push_back(nic("ppp0", {10, 64, 0, 9}, true));
    f.interfaces.interfaces.push_back(nic("wlan0", {192, 168, 5, 5}));
    f.lookup.setPreferredInterface("wlan0");
    const int second = f.lookup.startLookup("pc.example", kReply);
    QCoreApplication::processEvents();
    ASSERT_EQ(f.poster.posted.size(), 2u);
    EXPECT_EQ(f.lookup.takeReply(second).addresses.at(0), (platform::Ipv4Address{192, 168, 5, 5}));
}

TEST(QtHostLookup, CancelledRequestsPostNothing) {
    RecordingPoster poster;
    platform::SimulatedNetworkInterfaces interfaces;
    interfaces.interfaces = {nic("ppp0", {10, 0, 0, 2}, true)};
    {
        // The inner scope destroys the lookup while the poster lives on, so a late post would
        // still be recorded and counted.
        platform::QtHostLookup lookup(poster, interfaces);
        const int cancelled = lookup.startLookup("pc", kReply);
        lookup.cancel(cancelled);
        const int second = lookup.startLookup("pc", kReply);
        QCoreApplication::processEvents();
        ASSERT_EQ(poster.posted.size(), 1u);
        EXPECT_EQ(poster.posted[0].wParam, static_cast<platform::WParam>(second));
        lookup.startLookup("pc", kReply);
        lookup.startLookup("pc", kReply);
        lookup.cancelAll();
        lookup.startLookup("pc", kReply);  // outstanding when the object goes
    }
    // Of the five lookups started, one was cancelled, one answered, two fell to cancelAll and one
    // was pending at destruction. Running the loop again must leave the count at 1.
    QCoreApplication::processEvents();
    EXPECT_EQ(poster.posted.size(), 1u);
}

}  // namespace
