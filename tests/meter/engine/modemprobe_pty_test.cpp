// The probe on the real serial face, over pseudo-terminals against testmodem.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <memory>

#include "meter/engine/modemprobe.h"
#include "platform/posix/posixserialports.h"
#include "platform/posix/uucplock.h"
#include "tests/support/tempdir.h"
#include "tools/testmodem/testmodemprocess.h"

using platform::PosixSerialPorts;

namespace {

// Runs the probe over real ports and a real clock, so its waits take real time. The temporary
// directory serves as the ports' lock directory, and a test can tell from its contents whether a
// lock was left behind.
class PtyProbe : public testing::Test {
protected:
    // Starts one modem per port; an empty argument list leaves the port absent.
    void start(const std::vector<std::vector<std::string>>& modems) {
        PosixSerialPorts::Devices devices{"", "", "", ""};
        // Entry i becomes COM i+1, and there is room for four. The marker word tells {"modem"}, a
        // modem with default behaviour, from {}, no modem: an absent port keeps its empty device
        // name.
        for (std::size_t i = 0; i < modems.size(); ++i) {
            if (!modems[i].empty()) {
                std::vector<std::string> args = modems[i];
                args.erase(args.begin());  // the leading "modem" word only marks presence
                modems_.push_back(std::make_unique<TestModemProcess>(args));
                ASSERT_TRUE(modems_.back()->started()) << TestModemProcess::executablePath();
                devices[i] = modems_.back()->slavePath();
            }
        }
        ports = std::make_unique<PosixSerialPorts>(devices, dir.path());
    }
    bool lockDirEmpty() const { return std::filesystem::is_empty(dir.path()); }

    // Members are destroyed in reverse order: the ports go first, then the modem processes, and
    // the directory last, once nothing uses it for locks.
    testsupport::TempDir dir;
    platform::SystemClock clock;
    std::vector<std::unique_ptr<TestModemProcess>> modems_;
    std::unique_ptr<PosixSerialPorts> ports;
};

TEST_F(PtyProbe, FindsModemsThatAnswer) {
    struct Case {
        const char* name;
        std::vector<std::string> modem;
    };
    const Case cases[] = {
        {"answers OK", {"modem"}},
        {"echoes, then OK", {"modem", "--echo"}},
        {"numeric 0", {"modem", "--answer=zero"}},
        {"lower-case ok", {"modem", "--answer=lower"}},
        {"answers late, inside the window", {"modem", "--delay=700"}},
    };
    for (const Case& c : cases) {
        // start() only appends, so the previous case's modem has to be dropped first. The modem
        // sits on port 2, and a successful probe returns the port number less one, hence 1.
        modems_.clear();
        start({{}, c.modem});
        EXPECT_EQ(meter::ProbeModemPort(*ports, clock, 2), 1) << c.name;
        EXPECT_TRUE(lockDirEmpty()) << c.name << ": the probe leaves no lock behind";
    }
}

// One three-second window settles a silent port, a port answering too late and
// a modem: the first that answers in order wins.
TEST_F(PtyProbe, SearchSkipsSilentAndLatePortsInOneWindow) {
    start({{"modem", "--answer=none"}, {"modem", "--delay=4000"}, {"modem", "--echo"}, {}});
    meter::PortStatus status{};
    meter::SweepComPorts(*ports, status);
    EXPECT_EQ(status, (meter::PortStatus{0, 1, 2, -1}));
    // The search returns the port number itself, 3, where the sweep records the same port as 2.
    EXPECT_EQ(meter::SearchModem(*ports, clock, status), 3);
    EXPECT_TRUE(lockDirEmpty());
}

TEST_F(PtyProbe, SilentPortGivesNoAnswer) {
    // The echoed AT command comes back but must not pass for an answer.
    start({{"modem", "--echo", "--answer=none"}});
    EXPECT_EQ(meter::ProbeModemPort(*ports, clock, 1), meter::kNoModemAnswered);
}

TEST_F(PtyProbe, LockedPortCannotBeOpenedButStillExists) {
    // The modem process gets the same lock directory as the ports, so its lock is the one they
    // meet.
    modems_.push_back(std::make_unique<TestModemProcess>(
        std::vector<std::string>{"--lock-dir=" + dir.path().string()}));
    ASSERT_TRUE(modems_.back()->started());
    ports = std::make_unique<PosixSerialPorts>(
        PosixSerialPorts::Devices{modems_.back()->slavePath(), "", "", ""}, dir.path());
    meter::PortStatus status{};
    meter::SweepComPorts(*ports, status);
    EXPECT_EQ(status[0], 0) << "held by another program: the port exists";
    EXPECT_EQ(meter::ProbeModemPort(*ports, clock, 1), meter::kPortNotOpened);
}

TEST_F(PtyProbe, StaleLockDoesNotStopTheProbe) {
    start({{"modem"}});
    char text[16];
    // Ten digits, a newline and the terminating zero take 12 of the 16 bytes.
    std::snprintf(text, sizeof text, "%10d\n", 0x7FFFFFF0);  // no such process
    const auto lock = dir.path() / platform::UucpLock::fileNameFor(modems_[0]->slavePath());
    testsupport::writeFile(lock, text);
    EXPECT_EQ(meter::ProbeModemPort(*ports, clock, 1), 0);
    EXPECT_FALSE(std::filesystem::exists(lock));
}

}  // namespace
