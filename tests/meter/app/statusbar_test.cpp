// `kronodex status` beside the built meter, as a bar runs it: the running
// meter's figures, --follow woken by each of the meter's ticks, its end when the
// bar closes the pipe, and the saved figures once the meter has ended.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <string>
#include <vector>

#include "tests/meter/app/meterfolder.h"
#include "tests/meter/app/meterprocess.h"

namespace {

using apptest::MeterProcess;
using apptest::waitFor;

// The lines a process writes into a pipe that the test reads.
class PipeReader {
public:
    PipeReader() {
        int fds[2];
        if (::pipe(fds) == 0) {
            read_ = fds[0];
            write_ = fds[1];
            ::fcntl(read_, F_SETFD, FD_CLOEXEC);
        }
    }
    ~PipeReader() {
        closeRead();
        closeWrite();
    }
    // The words that start a program with its standard output on the pipe.
    std::vector<std::string> prefix() const {
        return {"/bin/sh", "-c", "exec \"$0\" \"$@\" >&" + std::to_string(write_)};
    }
    void closeWrite() {
        if (write_ >= 0) {
            ::close(write_);
            write_ = -1;
        }
    }
    void closeRead() {
        if (read_ >= 0) {
            ::close(read_);
            read_ = -1;
        }
    }
    // The next whole line, waiting up to `seconds`; "" when none came.
    std::string nextLine(double seconds) {
        std::string line;
        waitFor(seconds, [&] {
            pollfd p{read_, POLLIN, 0};
            char buffer[4096];
            if (::poll(&p, 1, 0) > 0) {
                const ssize_t got = ::read(read_, buffer, sizeof buffer);
                buffer_.append(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
            }
            const auto end = buffer_.find('\n');
            if (end == std::string::npos) {
                return false;
            }
            line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return true;
        });
        return line;
    }

private:
    int read_ = -1;
    int write_ = -1;
    std::string buffer_;
};

QJsonObject parsed(const std::string& line) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
}

// "Session 00:01:15, balance ..." -> 75.
int sessionSeconds(const QJsonObject& o) {
    const QString text = o["text"].toString();
    if (!text.startsWith("Session ")) {
        return -1;
    }
    const QStringList hms = text.mid(8, 8).split(':');
    return hms[0].toInt() * 3600 + hms[1].toInt() * 60 + hms[2].toInt();
}

class StatusBar : public apptest::MeterFolder {
protected:
    std::filesystem::path statusFile() const { return dir.path() / "runtime" / "kronodex.status"; }
    // A session logged on at once (no signs asked for), its clock 20 times
    // faster: a 15-second tick every 0.75 s.
    void prepareSession() { prepare("CarrierDetect=0\nTrigger=<None>\nSeekAddress=0\nBackup=0\n"); }
    std::string statusLine(const std::vector<std::string>& args = {}) {
        std::vector<std::string> words = {"status"};
        words.insert(words.end(), args.begin(), args.end());
        MeterProcess status(dir.path(), words);
        EXPECT_EQ(status.wait(20), 0) << status.errors();
        return status.output();
    }
};

TEST_F(StatusBar, FollowPrintsEachTickAndEndsWhenTheBarClosesThePipe) {
    prepareSession();
    MeterProcess meter(dir.path(), {}, apptest::spedUpClocks(20));
    ASSERT_TRUE(waitFor(20, [&] { return log().find("LOGON") != std::string::npos; }))
        << meter.errors();
    PipeReader bar;
    MeterProcess follow(dir.path(), {"status", "--json", "--follow"}, {}, bar.prefix());
    bar.closeWrite();

    // Each new object comes with the tick that made it: the session's time goes
    // up by one tick (15 s of the meter's clock) from each object to the next,
    // so no tick was missed and none waited for a later one.
    int previous = -1;
    int changes = 0;
    for (int n = 0; n < 12 && changes < 3; ++n) {
        const std::string line = bar.nextLine(20);
        ASSERT_FALSE(line.empty()) << follow.errors();
        const QJsonObject o = parsed(line);
        ASSERT_FALSE(o.isEmpty()) << line;
        EXPECT_EQ(o["class"].toString(), "active") << line;
        const int seconds = sessionSeconds(o);
        ASSERT_GE(seconds, 0) << line;
        if (previous >= 0) {
            EXPECT_GT(seconds, previous) << line;
            EXPECT_LE(seconds - previous, 15 + 2) << "a tick was skipped: " << line;
            ++changes;
        }
        previous = seconds;
    }
    EXPECT_EQ(changes, 3);

    struct stat info {};
    ASSERT_EQ(::stat(statusFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    bar.closeRead();
    EXPECT_EQ(follow.wait(20), 0) << "--follow outlived its reader: " << follow.errors();

    EXPECT_TRUE(statusLine().starts_with("Session ")) << statusLine();
    MeterProcess quit(dir.path(), {"quit"});
    EXPECT_EQ(quit.wait(30), 0) << quit.errors();
    EXPECT_EQ(meter.wait(20), 0) << meter.errors();
    EXPECT_FALSE(std::filesystem::exists(statusFile())) << "the status file outlived the meter";
    const std::string saved = statusLine();
    EXPECT_TRUE(saved.starts_with("Not Active, balance ")) << saved;
    EXPECT_NE(saved.find("(saved figures: no meter is running)"), std::string::npos) << saved;
}

// A follower started before the meter, and a meter killed under it: it tells the
// saved figures, the live ones once the meter runs, and the saved ones again.
TEST_F(StatusBar, FollowGoesFromSavedToLiveAndBackWhenTheMeterIsKilled) {
    prepare("CarrierDetect=1\nSeekAddress=0\n");
    PipeReader bar;
    MeterProcess follow(dir.path(), {"status", "--follow"}, {}, bar.prefix());
    bar.closeWrite();
    EXPECT_NE(bar.nextLine(20).find("(saved figures"), std::string::npos) << follow.errors();
    MeterProcess meter(dir.path(), {});
    EXPECT_EQ(bar.nextLine(20).find("saved"), std::string::npos) << meter.errors();
    meter.signal(SIGKILL);
    EXPECT_NE(bar.nextLine(20).find("(saved figures"), std::string::npos);
}

}  // namespace
