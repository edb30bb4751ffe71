// Whole reads and writes through pipes, files and failing descriptors, also while
// a signal keeps interrupting the calls.
#include "platform/fileio.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/tempdir.h"

namespace {

// A SIGALRM every millisecond without SA_RESTART, so that blocking calls end in
// EINTR, for as long as the object lives.
class Interruptions {
public:
    Interruptions() {
        // A peer that fails writes into a pipe whose reader went: EPIPE, not death.
        std::signal(SIGPIPE, SIG_IGN);
        struct sigaction action {};
        action.sa_handler = [](int) {};
        ::sigemptyset(&action.sa_mask);
        ::sigaction(SIGALRM, &action, &old_);
        const itimerval every{{0, 1000}, {0, 1000}};
        ::setitimer(ITIMER_REAL, &every, nullptr);
    }
    ~Interruptions() {
        const itimerval off{};
        ::setitimer(ITIMER_REAL, &off, nullptr);
        ::sigaction(SIGALRM, &old_, nullptr);
        std::signal(SIGPIPE, SIG_DFL);
    }

private:
    struct sigaction old_ {};
};

struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~Pipe() {
        closeEnd(0);
        closeEnd(1);
    }
    void closeEnd(int end) {
        if (fds[end] >= 0) {
            ::close(fds[end]);
            fds[end] = -1;
        }
    }
};

// Runs `peer` on a thread of its own that the signals never reach, so that they
// interrupt the calls of the test's thread, after a pause in which those block.
std::thread Peer(std::function<void()> peer) {
    sigset_t alarm;
    ::sigemptyset(&alarm);
    ::sigaddset(&alarm, SIGALRM);
    sigset_t old;
    ::pthread_sigmask(SIG_BLOCK, &alarm, &old);
    std::thread thread([peer = std::move(peer)] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        peer();
    });
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return thread;
}

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 7 + i / 4096);
    }
    return bytes;
}

TEST(FileIo, WholeTransfersGoOnAcrossInterruptionsAndShortCalls) {
    // More than a pipe holds, so that each side waits for the other.
    const std::string sent = Pattern(3 << 20);
    Interruptions interruptions;
    {
        // The reader waits on an empty pipe.
        Pipe pipe;
        std::thread writer = Peer([&] {
            platform::writeAll(pipe.fds[1], sent);
            pipe.closeEnd(1);
        });
        std::string received(sent.size() + 100, '\0');
        const platform::Transfer read =
            platform::readAll(pipe.fds[0], received.data(), received.size());
        pipe.closeEnd(0);  // a writer still waiting fails instead
        writer.join();
        // Short, as the file ended, and no error.
        EXPECT_TRUE(read.ok()) << read.error;
        ASSERT_EQ(read.bytes, sent.size());
        received.resize(read.bytes);
        EXPECT_TRUE(received == sent);
    }
    {
        // The writer waits on a full pipe.
        Pipe pipe;
        std::string received(sent.size(), '\0');
        platform::Transfer read;
        std::thread reader =
            Peer([&] { read = platform::readAll(pipe.fds[0], received.data(), received.size()); });
        const platform::Transfer written = platform::writeAll(pipe.fds[1], sent);
        pipe.closeEnd(1);  // a reader still waiting sees the end instead
        reader.join();
        EXPECT_TRUE(written.ok()) << written.error;
        EXPECT_EQ(written.bytes, sent.size());
        EXPECT_EQ(read.bytes, sent.size());
        EXPECT_TRUE(received == sent);
    }
}

TEST(FileIo, PositionedReadsLeaveTheOffsetAndStopAtTheEnd) {
    const auto path = testsupport::runRoot() / "ten";
    testsupport::writeFile(path, "0123456789");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    char buffer[16] = {};
    platform::Transfer got = platform::preadAll(fd, buffer, 4, 6);
    EXPECT_TRUE(got.ok());
    EXPECT_EQ(std::string(buffer, got.bytes), "6789");
    got = platform::preadAll(fd, buffer, sizeof buffer, 20);
    EXPECT_TRUE(got.ok());
    EXPECT_EQ(got.bytes, 0u);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);
    EXPECT_EQ(platform::readSome(fd, buffer, 3), 3);
    EXPECT_EQ(platform::preadSome(fd, buffer, 3, 8), 2);
    ::close(fd);
}

TEST(FileIo, FailuresSayWhyAndHowFarTheyCame) {
    char buffer[4];
    platform::Transfer failed = platform::readAll(-1, buffer, sizeof buffer);
    EXPECT_EQ(failed.error, EBADF);
    EXPECT_EQ(failed.bytes, 0u);

    // A full device takes nothing.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    failed = platform::writeAll(full, "bytes");
    ::close(full);
    EXPECT_EQ(failed.error, ENOSPC);
    EXPECT_EQ(errno, ENOSPC);

    // A pipe whose reader went: what went before the reader did is counted.
    std::signal(SIGPIPE, SIG_IGN);
    Pipe pipe;
    ASSERT_TRUE(platform::writeAll(pipe.fds[1], "first").ok());
    pipe.closeEnd(0);
    failed = platform::writeAll(pipe.fds[1], "second");
    EXPECT_EQ(failed.error, EPIPE);
    EXPECT_EQ(failed.bytes, 0u);
    EXPECT_TRUE(platform::writeAll(pipe.fds[1], "").ok()) << "nothing to write is no failure";
    std::signal(SIGPIPE, SIG_DFL);
}

}  // namespace
