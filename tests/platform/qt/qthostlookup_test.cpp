/*
 * Drives the Qt host lookup over a simulated interface list and checks what reaches the caller's
 * handler and when. Each test sets up the interfaces, calls startLookup and runs
 * QCoreApplication::processEvents, since replies are posted to the event loop rather than given
 * inside the call. The handler receives only a handle and an error; the host entry is then fetched
 * with takeReply under that handle.
 */
#include "platform/qt/qthostlookup.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <QCoreApplication>

#include "platform/simulated/simulatednetworkinterfaces.h"

namespace {

// The answers the lookup gives, in their order.
struct RecordedReplies {
    // The handler keeps a pointer to this object, so the recorder must stay in place and outlive
    // every lookup that can still call it.
    platform::LookupReplyHandler handler() {
        return [this](const platform::LookupReply& r) { posted.push_back(r); };
    }
    std::vector<platform::LookupReply> posted;
};
using platform::NetworkInterface;

// An ordinary interface with one address: the fourth field, true in the loopback entries written
// out in the tests, stays false here.
NetworkInterface nic(const std::string& name, platform::Ipv4Address address,
                     bool pointToPoint = false) {
    return NetworkInterface{name, true, true, false, pointToPoint, {address}};
}

// Member order matters: lookup is built from interfaces, and being last it is destroyed first,
// while the recorder and the interfaces still exist.
struct LookupFixture {
    RecordedReplies poster;
    platform::SimulatedNetworkInterfaces interfaces;
    platform::QtHostLookup lookup{interfaces};
};

TEST(QtHostLookup, LocalHostNameIsTheMachines) {
    LookupFixture f;
    // The zeroed array and the length of 255 keep a final zero byte, even if gethostname cuts a
    // long name short.
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    EXPECT_EQ(f.lookup.localHostName(), name);
}

TEST(QtHostLookup, ReplyComesFromTheEventLoopWithTheConnectionsAddress) {
    LookupFixture f;
    f.interfaces.interfaces = {NetworkInterface{"lo", true, true, true, false, {{127, 0, 0, 1}}},
                               nic("eth0", {192, 168, 1, 20})};
    f.interfaces.defaultRoute = "eth0";
    const int handle = f.lookup.startLookup("pc.example", f.poster.handler());
    EXPECT_NE(handle, 0);
    EXPECT_TRUE(f.poster.posted.empty()) << "the reply must not come before the handle is known";
    QCoreApplication::processEvents();
    ASSERT_EQ(f.poster.posted.size(), 1u);
    EXPECT_EQ(f.poster.posted[0].handle, handle);
    EXPECT_EQ(f.poster.posted[0].error, 0u);
    const platform::HostEntry entry = f.lookup.takeReply(handle);
    EXPECT_EQ(entry.officialName, "pc.example");
    ASSERT_EQ(entry.addresses.size(), 1u);
    EXPECT_EQ(entry.addresses[0], (platform::Ipv4Address{192, 168, 1, 20}));
    EXPECT_TRUE(f.lookup.takeReply(handle).addresses.empty()) << "taken once";
}

TEST(QtHostLookup, NoConnectionIsAFailureWithoutAnEntry) {
    LookupFixture f;
    f.interfaces.interfaces = {NetworkInterface{"lo", true, true, true, false, {{127, 0, 1, 1}}}};
    f.interfaces.defaultRoute = "lo";
    const int handle = f.lookup.startLookup("pc.example", f.poster.handler());
    QCoreApplication::processEvents();
    ASSERT_EQ(f.poster.posted.size(), 1u);
    EXPECT_EQ(f.poster.posted[0].error, platform::QtHostLookup::kNoAddress);
    EXPECT_TRUE(f.lookup.takeReply(handle).addresses.empty());

    // Once the link is up the next attempt answers; a preferred interface answers alone.
    f.interfaces.interfaces.push_back(nic("ppp0", {10, 64, 0, 9}, true));
    f.interfaces.interfaces.push_back(nic("wlan0", {192, 168, 5, 5}));
    f.lookup.setPreferredInterface("wlan0");
    const int second = f.lookup.startLookup("pc.example", f.poster.handler());
    QCoreApplication::processEvents();
    ASSERT_EQ(f.poster.posted.size(), 2u);
    EXPECT_EQ(f.lookup.takeReply(second).addresses.at(0), (platform::Ipv4Address{192, 168, 5, 5}));
}

TEST(QtHostLookup, CancelledRequestsPostNothing) {
    // Declared outside the inner block because the last request's handler must still have a valid
    // recorder after the lookup is destroyed.
    RecordedReplies poster;
    platform::SimulatedNetworkInterfaces interfaces;
    interfaces.interfaces = {nic("ppp0", {10, 0, 0, 2}, true)};
    {
        platform::QtHostLookup lookup(interfaces);
        const int cancelled = lookup.startLookup("pc", poster.handler());
        lookup.cancel(cancelled);
        const int second = lookup.startLookup("pc", poster.handler());
        QCoreApplication::processEvents();
        ASSERT_EQ(poster.posted.size(), 1u);
        EXPECT_EQ(poster.posted[0].handle, second);
        lookup.startLookup("pc", poster.handler());
        lookup.startLookup("pc", poster.handler());
        lookup.cancelAll();
        lookup.startLookup("pc", poster.handler());  // outstanding when the object goes
    }
    // Runs whatever the destroyed lookup left in the event queue; the count stays at the one reply
    // delivered earlier.
    QCoreApplication::processEvents();
    EXPECT_EQ(poster.posted.size(), 1u);
}

}  // namespace
