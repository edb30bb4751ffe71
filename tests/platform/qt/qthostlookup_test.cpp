#include "platform/qt/qthostlookup.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

namespace {

struct Posted {
    unsigned message;
    platform::WParam wParam;
    platform::LParam lParam;
};

class RecordingPoster final : public platform::MessagePoster {
public:
    void postMessage(unsigned m, platform::WParam w, platform::LParam l) override {
        posted.push_back({m, w, l});
    }
    std::vector<Posted> posted;
};

// Runs Qt's event loop until `done` holds; the bound only stops a broken resolver.
bool runUntil(const std::function<bool()>& done) {
    QDeadlineTimer bound(20000);
    while (!done() && !bound.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return done();
}

constexpr unsigned kReply = 1025;
using Address = std::array<std::uint8_t, 4>;

TEST(QtHostLookup, LocalHostNameIsTheMachines) {
    RecordingPoster poster;
    platform::QtHostLookup lookup(poster);
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    EXPECT_EQ(lookup.localHostName(), name);
}

TEST(QtHostLookup, ReplyIsPostedWithItsHandleAndKeptUntilTaken) {
    RecordingPoster poster;
    platform::QtHostLookup lookup(poster);
    const int handle = lookup.startLookup("localhost", kReply);
    EXPECT_NE(handle, 0);
    ASSERT_TRUE(runUntil([&] { return !poster.posted.empty(); }));
    ASSERT_EQ(poster.posted.size(), 1u);
    EXPECT_EQ(poster.posted[0].message, kReply);
    EXPECT_EQ(poster.posted[0].wParam, static_cast<platform::WParam>(handle));
    EXPECT_EQ(platform::highWord(poster.posted[0].lParam), 0u);
    const platform::HostEntry entry = lookup.takeReply(handle);
    EXPECT_EQ(entry.officialName, "localhost");
    EXPECT_NE(std::find(entry.addresses.begin(), entry.addresses.end(), Address{127, 0, 0, 1}),
              entry.addresses.end());
    EXPECT_TRUE(lookup.takeReply(handle).addresses.empty()) << "taken once";
}

TEST(QtHostLookup, OwnNameGetsAReply) {
    RecordingPoster poster;
    platform::QtHostLookup lookup(poster);
    const int handle = lookup.startLookup(lookup.localHostName(), kReply);
    ASSERT_TRUE(runUntil([&] { return !poster.posted.empty(); }));
    EXPECT_EQ(poster.posted[0].wParam, static_cast<platform::WParam>(handle));
    const bool success = platform::highWord(poster.posted[0].lParam) == 0;
    EXPECT_EQ(!lookup.takeReply(handle).addresses.empty(), success)
        << "a success always carries an address";
}

TEST(QtHostLookup, FailureCarriesAnErrorAndNoEntry) {
    RecordingPoster poster;
    platform::QtHostLookup lookup(poster);
    const int handle = lookup.startLookup("", kReply);  // refused without asking a resolver
    ASSERT_TRUE(runUntil([&] { return !poster.posted.empty(); }));
    EXPECT_EQ(platform::highWord(poster.posted[0].lParam), platform::QtHostLookup::kHostNotFound);
    EXPECT_TRUE(lookup.takeReply(handle).officialName.empty());
}

TEST(QtHostLookup, CancelledRequestsPostNothing) {
    RecordingPoster poster;
    {
        platform::QtHostLookup lookup(poster);
        const int cancelled = lookup.startLookup("localhost", kReply);
        lookup.cancel(cancelled);
        const int second = lookup.startLookup("localhost", kReply);
        ASSERT_TRUE(runUntil([&] { return !poster.posted.empty(); }));
        QCoreApplication::processEvents();
        ASSERT_EQ(poster.posted.size(), 1u);
        EXPECT_EQ(poster.posted[0].wParam, static_cast<platform::WParam>(second));
        lookup.startLookup("localhost", kReply);
        lookup.startLookup("localhost", kReply);
        lookup.cancelAll();
        lookup.startLookup("localhost", kReply);  // outstanding when the object goes
    }
    // Let a later lookup run its course: stray replies would have come by then.
    RecordingPoster later;
    platform::QtHostLookup other(later);
    other.startLookup("localhost", kReply);
    ASSERT_TRUE(runUntil([&] { return !later.posted.empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(poster.posted.size(), 1u);
}

}  // namespace
