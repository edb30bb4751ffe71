// The built meter with the trigger "<interface NAME>", in a network namespace of
// the test's own where a veth pair stands for a dial-up or tethered link.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <thread>

#include "platform/profile.h"
#include "tests/meter/app/meterprocess.h"
#include "tests/support/netns.h"
#include "tests/support/tempdir.h"

using apptest::MeterProcess;
using apptest::waitFor;

namespace {

// The search resumes one character past each hit. "LOGOFF" does not contain "LOGON", so counting
// one kind of entry never picks up the other.
int count(const std::string& text, const std::string& word) {
    int n = 0;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        ++n;
    }
    return n;
}

TEST(InterfaceTriggerBlackBox, SessionFollowsTheInterfaceAndCarriesItsAddress) {
    testsupport::NetworkNamespace ns;
    if (!ns.available()) {
        GTEST_SKIP() << ns.whyNot();
    }
    // kxa has no carrier while its peer is down.
    ASSERT_EQ(ns.run("ip link add kxa type veth peer name kxb && "
                     "ip addr add 10.200.0.2/24 dev kxa && ip link set kxa up"),
              0);
    testsupport::TempDir dir;
    testsupport::IsolatedHome home{dir.path()};
    const auto log = [&] { return testsupport::readFile(apptest::StateLog(dir.path())); };
    testsupport::writeFile(home.configDir() / "Kronodex.ini",
                           apptest::SettingsText(dir.path(),
                                                 "Trigger=<interface kxa>\n"
                                                 "SeekAddress=1\nCarrierDetect=1\n"));
    // The prefix words go ahead of the binary on the command line, so the meter starts inside the
    // namespace that holds kxa.
    MeterProcess meter(dir.path(), {}, {}, ns.commandPrefix());
    // The settings written above have no [LastLogON], so Time reads as the empty default until
    // start-up has stored "0".
    ASSERT_TRUE(waitFor(20, [&] {
        return platform::GetPrivateProfileString("LastLogON", "Time", "", 40, "Kronodex.ini") ==
               "0";
    })) << meter.errors();
    // Nothing signals that a LOGON did not happen, so the test has to sit out a fixed time.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(log(), "") << "a session while the interface is down";

    // Taken before the command runs, so the printed delay includes the time of ip itself and of
    // the polling.
    const auto up = std::chrono::steady_clock::now();
    ASSERT_EQ(ns.run("ip link set kxb up"), 0);
    ASSERT_TRUE(waitFor(10, [&] { return count(log(), "LOGON") == 1; })) << meter.errors();
    const double delay =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - up).count();
    std::cout << "[ NOTE ] LOGON " << delay << " s after the interface came up\n";
    EXPECT_NE(log().find("  <10.200.0.2>"), std::string::npos) << log();

    ASSERT_EQ(ns.run("ip link set kxb down"), 0);
    EXPECT_TRUE(waitFor(10, [&] { return count(log(), "LOGOFF") == 1; })) << log();
    meter.signal(SIGTERM);
    EXPECT_EQ(meter.wait(20), 0) << meter.errors();
    // Counted again after the exit, so a second LOGON written during the link's fall or the close
    // would show.
    EXPECT_EQ(count(log(), "LOGON"), 1);
}

}  // namespace
