/*
 * Tests serial ports on pseudo-terminals, with a test modem process or a forked dialer on the
 * line. PtyPorts supplies a temporary directory that holds the lock files, and portsFor maps COM1
 * to the modem's pty. The tests follow a port through open, settings, exchange and close, and
 * check what is left behind: the lock file, the line settings and open descriptors. Others let
 * another process or object hold the port, to see when an open is refused and that the holder is
 * not disturbed.
 */
#include "platform/posix/posixserialports.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <cstring>

#include "platform/posix/uucplock.h"
#include "tests/support/tempdir.h"
#include "tools/testmodem/testmodemprocess.h"

using platform::PosixSerialPorts;
using platform::SerialPorts;

namespace {

// One temporary directory per test serves as lock directory and also holds the plain file that
// stands in for a wrong device.
class PtyPorts : public testing::Test {
protected:
    // COM1 on the modem's pty, COM2 absent, COM3 a file that is no device.
    std::unique_ptr<PosixSerialPorts> portsFor(const TestModemProcess& modem) {
        testsupport::writeFile(dir.path() / "plain-file", "x");
        return std::make_unique<PosixSerialPorts>(
            PosixSerialPorts::Devices{modem.slavePath(), (dir.path() / "ttyS9").string(),
                                      (dir.path() / "plain-file").string(), ""},
            lockDir());
    }
    std::filesystem::path lockDir() const { return dir.path(); }
    // The name is derived from the pty's path by the same function the lock uses, so the tests
    // look at the very file the port creates.
    std::filesystem::path lockFileOf(const TestModemProcess& modem) const {
        return lockDir() / platform::UucpLock::fileNameFor(modem.slavePath());
    }
    // Sends "AT\r" and collects what comes back until `expected` is there or 5 s pass.
    static std::string exchange(SerialPorts& ports, int id, const std::string& expected) {
        EXPECT_EQ(ports.writeComm(id, "AT\r", 3), 3);
        std::string reply;
        // A reply may arrive in pieces, so they are joined until the expected text is complete. A
        // wait that runs out ends the loop, and so does a negative read, which is what a hang-up
        // gives.
        while (reply.find(expected) == std::string::npos && ports.waitForInput(id, 5000)) {
            char buffer[128];
            const int n = ports.readComm(id, buffer, sizeof buffer);
            if (n < 0) {
                break;
            }
            reply.append(buffer, static_cast<std::size_t>(n));
        }
        return reply;
    }

    testsupport::TempDir dir;
};

TEST_F(PtyPorts, TalksToTheModemUnderItsOwnLock) {
    TestModemProcess modem({"--echo"});
    ASSERT_TRUE(modem.started()) << TestModemProcess::executablePath();
    auto ports = portsFor(modem);
    const int id = ports->openComm(1, 128, 128);
    // Port numbers count from 1, ids from 0: COM1 has id 0.
    ASSERT_EQ(id, 0);
    char ownLock[16];
    // The lock holds the process id right-aligned in ten columns and a newline, 11 characters in
    // all, so 16 bytes are enough.
    std::snprintf(ownLock, sizeof ownLock, "%10d\n", static_cast<int>(::getpid()));
    EXPECT_EQ(testsupport::readFile(lockFileOf(modem)), ownLock);
    ports->flushComm(id, SerialPorts::kTransmit);
    ports->flushComm(id, SerialPorts::kReceive);
    EXPECT_TRUE(ports->setCommState(id, "COM1:9600,n,8,1"));
    EXPECT_FALSE(ports->setCommState(id, "COM2:9600,n,8,1")) << "settings of another port";
    // The modem was started with --echo, so the command itself comes back before the answer.
    EXPECT_EQ(exchange(*ports, id, "OK\r\n"), "AT\rOK\r\n");
    char buffer[16];
    EXPECT_EQ(ports->readComm(id, buffer, sizeof buffer), 0) << "nothing more, no waiting";
    EXPECT_EQ(ports->openComm(1, 128, 128), SerialPorts::kInUse) << "already open here";
    ports->closeComm(id);
    EXPECT_FALSE(std::filesystem::exists(lockFileOf(modem)));
    EXPECT_EQ(ports->readComm(id, buffer, sizeof buffer), -1) << "closed";
}

TEST_F(PtyPorts, LineSettingsAreAppliedAndPutBackOnClose) {
    TestModemProcess modem({});
    ASSERT_TRUE(modem.started());
    // Line settings belong to the terminal and not to a descriptor, so this second one sees
    // whatever the port under test changes. O_NOCTTY keeps the pty from becoming the test's
    // controlling terminal.
    const int watcher = ::open(modem.slavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(watcher, 0);
    termios before{};
    ::tcgetattr(watcher, &before);
    {
        auto ports = portsFor(modem);
        const int id = ports->openComm(1, 128, 128);
        ASSERT_EQ(id, 0);
        // Asks for 2400 baud, even parity, 7 data bits and 2 stop bits, so speed and stop bits can
        // be checked below.
        ASSERT_TRUE(ports->setCommState(id, "COM1:2400,e,7,2"));
        termios during{};
        ::tcgetattr(watcher, &during);
        EXPECT_EQ(::cfgetospeed(&during), B2400);
        // A pty keeps 8 data bits and no parity whatever is asked; speed and stop bits stick.
        EXPECT_EQ(during.c_cflag & CSTOPB, static_cast<tcflag_t>(CSTOPB));
        EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u) << "raw";
        ports->closeComm(id);
    }
    termios after{};
    ::tcgetattr(watcher, &after);
    // On Linux the speed is part of c_cflag, so this covers the baud rate as well as the stop
    // bits.
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    ::close(watcher);
}

TEST_F(PtyPorts, PortsThatAreNoDevicesDoNotOpen) {
    TestModemProcess modem({});
    ASSERT_TRUE(modem.started());
    auto ports = portsFor(modem);
    // 0 and 5 lie outside COM1 to COM4, 2 does not exist, 3 is a plain file and 4 has an empty
    // path.
    for (const int n : {0, 2, 3, 4, 5}) {
        EXPECT_EQ(ports->openComm(n, 128, 128), SerialPorts::kNoPort) << n;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(lockDir()),
                            std::filesystem::directory_iterator()),
              1)
        << "only plain-file: no lock was left";
}

TEST_F(PtyPorts, LiveLockOfAnotherProgramMeansInUseStaleOneDoesNot) {
    // This modem process locks its own pty in the shared directory, so it plays the other program.
    TestModemProcess held({"--lock-dir=" + lockDir().string()});
    ASSERT_TRUE(held.started());
    auto ports = portsFor(held);
    EXPECT_EQ(ports->openComm(1, 128, 128), SerialPorts::kInUse);
    const std::string dialerLock = testsupport::readFile(lockFileOf(held));
    EXPECT_NE(dialerLock.find(std::to_string(held.pid())), std::string::npos);

    // Taken before stop(), because the stale lock written below needs the id of a process that has
    // existed and is gone.
    const pid_t gone = held.pid();
    held.stop();  // a dialer that died and left its lock behind
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(gone));
    TestModemProcess modem({});
    ASSERT_TRUE(modem.started());
    // The stale lock goes under the new modem's name; otherwise the open would meet no lock at all
    // and the test would pass for nothing.
    testsupport::writeFile(lockFileOf(modem), text);
    ports = portsFor(modem);
    EXPECT_EQ(ports->openComm(1, 128, 128), 0);
    ports->closeComm(0);
    EXPECT_FALSE(std::filesystem::exists(lockFileOf(modem)));
}

// Another program holding the device in exclusive mode (TIOCEXCL) makes the open
// fail with EBUSY. Root is exempt from exclusive mode, so as root the open runs in
// a child process that has given up root first.
TEST_F(PtyPorts, ExclusiveHolderMeansInUse) {
    TestModemProcess modem({});
    ASSERT_TRUE(modem.started());
    const int holder = ::open(modem.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::ioctl(holder, TIOCEXCL), 0);
    // Builds its own ports object on each call, so the same code serves in this process and in the
    // forked child.
    auto tryOpen = [&] {
        PosixSerialPorts ports({modem.slavePath(), "", "", ""}, lockDir());
        return ports.openComm(1, 128, 128);
    };
    if (::geteuid() != 0) {
        EXPECT_EQ(tryOpen(), SerialPorts::kInUse);
    } else {
        ::chmod(modem.slavePath().c_str(), 0666);
        ::chmod(lockDir().c_str(), 01777);
        // The modes set above let a process without root open the pty and create its lock, so that
        // missing permission is not what stops it.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group has to change first: once the user id is given up, the process may no
            // longer switch groups. Exit code 3 tells a failed switch apart from 1, a wrong answer
            // from openComm.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(3);
            }
            ::_exit(tryOpen() == SerialPorts::kInUse ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    ::close(holder);
}

TEST_F(PtyPorts, HangUpEndsTheInputWithAnError) {
    auto modem = std::make_unique<TestModemProcess>(std::vector<std::string>{});
    ASSERT_TRUE(modem->started());
    auto ports = portsFor(*modem);
    ASSERT_EQ(ports->openComm(1, 128, 128), 0);
    modem->stop();
    // No data is waiting, yet the wait reports input, so the caller goes on to read and learns of
    // the hang-up from the negative result.
    EXPECT_TRUE(ports->waitForInput(0, 5000)) << "a hang-up wakes the waiter";
    char buffer[16];
    EXPECT_LT(ports->readComm(0, buffer, sizeof buffer), 0);
}

// A dialer that takes no lock holds the port (a pty whose far end this test
// keeps in packet mode, where every change of the flow-control settings shows
// up): opening and closing it, as the sweep does, changes none of its line
// settings, not even for the moment the port is open.
TEST_F(PtyPorts, OpeningAndClosingAPortAnUnlockedDialerHoldsChangesNothing) {
    // The test opens the pty itself, because packet mode needs the master's descriptor. O_NONBLOCK
    // lets the reads below return at once when nothing is queued.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // ptsname returns a static buffer, hence the copy.
    const std::string slave = ::ptsname(master);
    // The dialer writes one byte once its settings are in place. Without this handshake, before
    // could be read too early and the dialer's own change would look like the port's.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t dialer = ::fork();
    ASSERT_GE(dialer, 0);
    if (dialer == 0) {
        const int line = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
        termios mode{};
        ::tcgetattr(line, &mode);
        ::cfsetspeed(&mode, B2400);
        // Packet mode reports changes of flow control, so it has to be on for a port that cleared
        // it to be noticed.
        mode.c_iflag |= IXON;  // with the usual start and stop characters
        ::tcsetattr(line, TCSANOW, &mode);
        [[maybe_unused]] const ssize_t n = ::write(ready[1], "r", 1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    int on = 1;
    ASSERT_EQ(::ioctl(master, TIOCPKT, &on), 0);
    char packet[64];
    // Empties the queue, so that whatever is read after the rounds was caused by them.
    while (::read(master, packet, sizeof packet) > 0) {
    }
    const int watcher = ::open(slave.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    termios before{};
    ::tcgetattr(watcher, &before);

    PosixSerialPorts ports({slave, "", "", ""}, lockDir());
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(ports.openComm(1, 128, 128), 0);
        ports.closeComm(0);
    }
    termios after{};
    ::tcgetattr(watcher, &after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    // A setting changed and put back would pass the comparison above, but it would have queued a
    // packet here. An empty queue makes the read return -1.
    EXPECT_LT(::read(master, packet, sizeof packet), 1) << "the settings changed meanwhile";
    int exclusive = 0;
    // Exclusive mode left on by the port would make further opens of the line by ordinary users
    // fail with EBUSY.
    EXPECT_EQ(::ioctl(watcher, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    ::kill(dialer, SIGKILL);
    ::waitpid(dialer, nullptr, 0);
    ::close(watcher);
    ::close(master);
    ::close(ready[0]);
    ::close(ready[1]);
}

// A pty has no modem lines: the carrier's bit is tested through the reader seam,
// the open around it on the pty itself.
TEST_F(PtyPorts, CarrierIsReadWithoutLockOrChangesWhileTheDialerHoldsThePort) {
    TestModemProcess modem({});
    ASSERT_TRUE(modem.started());
    // Two port objects share the device and the lock directory: dialer holds the port open, while
    // meter never opens it with openComm and only asks for the carrier.
    PosixSerialPorts dialer({modem.slavePath(), "", "", ""}, lockDir());
    ASSERT_EQ(dialer.openComm(1, 128, 128), 0);
    ASSERT_TRUE(dialer.setCommState(0, "COM1:9600,n,8,1"));
    const std::string lock = testsupport::readFile(lockFileOf(modem));
    const int watcher = ::open(modem.slavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    termios before{};
    ::tcgetattr(watcher, &before);

    // The device number lets the reader below confirm that the descriptor it is handed really is
    // this pty.
    struct stat device {};
    ::stat(modem.slavePath().c_str(), &device);
    PosixSerialPorts meter({modem.slavePath(), "", "", ""}, lockDir());
    EXPECT_FALSE(meter.carrierDetect(0)) << "a pty has no DCD";
    int seenFd = -1;
    int lines = TIOCM_CD | TIOCM_DSR;
    // Captures by reference, so changing lines between calls changes the next answer, and seenFd
    // survives for the check that follows.
    meter.setModemLinesReader([&](int fd, int& out) {
        struct stat opened {};
        EXPECT_EQ(::fstat(fd, &opened), 0);
        EXPECT_EQ(opened.st_rdev, device.st_rdev);
        seenFd = fd;
        out = lines;
        return true;
    });
    EXPECT_TRUE(meter.carrierDetect(0));
    // fcntl fails on a descriptor that is no longer open, which shows that carrierDetect closed
    // the one it used.
    EXPECT_EQ(::fcntl(seenFd, F_GETFD), -1) << "closed again";
    // With only DSR left the answer must be false: another line being on does not count as a
    // carrier.
    lines = TIOCM_DSR;
    EXPECT_FALSE(meter.carrierDetect(0));
    // Indexes count from 0 here, so 1 is an entry with an empty path and the others lie outside 0
    // to 3.
    for (const int index : {-1, 1, 4, 98, 99}) {
        EXPECT_FALSE(meter.carrierDetect(index)) << index;
    }

    termios after{};
    ::tcgetattr(watcher, &after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "the line settings are untouched";
    EXPECT_EQ(testsupport::readFile(lockFileOf(modem)), lock) << "the dialer's lock is untouched";
    EXPECT_EQ(dialer.writeComm(0, "AT\r", 3), 3) << "the dialer still works";
    ::close(watcher);
}

}  // namespace
