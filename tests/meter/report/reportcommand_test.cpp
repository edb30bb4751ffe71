// RunReportCommand called as the program calls it, on a settings file and a log
// of the test's own: each format, the refused lines, --alert's statuses, and an
// output that cannot take what is written.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <string>
#include <vector>

#include "meter/report/reportcommand.h"
#include "tests/support/tempdir.h"

namespace {

// What one call left behind: its exit status and both streams read back in full. The status starts
// at -1, so a run that never set it cannot pass for a success.
struct CommandRun {
    int status = -1;
    std::string out;
    std::string errors;
};

// Rewinds first, since the command leaves the position after what it wrote. The stream is closed
// here, so the caller must not use it again. A stream opened only for writing yields an empty
// string, because the first read fails and ends the loop.
std::string contentOf(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, got);
    }
    std::fclose(file);
    return text;
}

class ReportCommand : public testing::Test {
protected:
    // Declared before `home`, which is built from its path; members are constructed in this order
    // and destroyed in reverse.
    testsupport::TempDir dir;
    testsupport::IsolatedHome home{dir.path()};

    // A period of 2026 with `balance` seconds left of 50 hours (an overrun in
    // debit), and the [Alerts] threshold `lowMinutes`.
    void settings(int balance, bool debit = false, int lowMinutes = 60,
                  const std::string& more = "") {
        // 3599 seconds left give 180000 - 3599 = 176401 used, written as 49 h 0 min 1 s; an
        // overrun of 300 gives 180300, written as 50 h 5 min 0 s.
        const int used = debit ? 50 * 3600 + balance : 50 * 3600 - balance;
        // `more` comes last, straight after the [Alerts] keys, so it has to open a section of its
        // own.
        testsupport::writeFile(
            home.configDir() / "Kronodex.ini",
            "[Service]\niYear=2026\niMonthIndex=0\niDayOfMonth=1\niHourPerMonth=50\n"
            "[CumulTime]\nnOrgHours=" +
                std::to_string(used / 3600) + "\nnOrgMinutes=" + std::to_string(used / 60 % 60) +
                "\nnOrgSeconds=" + std::to_string(used % 60) +
                "\n[LeftTime]\nnLeftHours=" + std::to_string(balance / 3600) +
                "\nnLeftMinutes=" + std::to_string(balance / 60 % 60) + "\nnLeftSeconds=" +
                std::to_string(balance % 60) + "\nDebitMode=" + (debit ? "1" : "0") +
                "\n[Alerts]\nLowBalanceMinutes=" + std::to_string(lowMinutes) + "\n" + more);
    }
    std::string log() const { return (dir.path() / "Kronodex.DAT").string(); }
    void writeLog() const {
        // One closed session of 30 minutes, the source of the 1800 connected seconds expected from
        // --json.
        testsupport::writeFile(log(),
                               "LOGON  -> Mon Jan 05 20:00:00 2026\r\r\n"
                               "LOGOFF -> Mon Jan 05 20:30:00 2026      (00:30:00)\r\n\r\r\n");
    }

    // The default argument is evaluated at each call, so every run gets a fresh temporary file. A
    // stream passed in is closed by contentOf before this returns.
    static CommandRun run(std::vector<std::string> args, std::FILE* out = std::tmpfile()) {
        std::FILE* errors = std::tmpfile();
        CommandRun r;
        r.status = meter::RunReportCommand(args, out, errors);
        r.out = contentOf(out);
        r.errors = contentOf(errors);
        return r;
    }
};

TEST_F(ReportCommand, EachFormatWritesItsOwnForm) {
    settings(40 * 3600);
    writeLog();
    const auto chart = dir.path() / "chart.png";
    struct Case {
        std::vector<std::string> args;
        std::string begins;  // what standard output begins with
    };
    // Both spellings of --log appear, and it stands before as well as after the format option.
    const Case cases[] = {
        {{"--log", log()}, "Billing period 2026-01-01 to 2026-01-31 (31 days"},
        {{"--log=" + log(), "--csv"}, "kind,start,end,seconds,charged_seconds,sessions,"},
        {{"--json", "--log", log()}, "{\n  \"version\": 2,"},
        {{"--alert", "--log", log()}, "balance 40:00:00, not below the threshold of 60 minutes\n"},
        {{"--log", log(), "--chart", chart.string()}, ""},
        {{"--help"}, "usage: kronodex report"},
    };
    for (const Case& c : cases) {
        const CommandRun r = run(c.args);
        EXPECT_EQ(r.status, 0) << c.args[0] << "\n" << r.errors;
        EXPECT_TRUE(r.out.starts_with(c.begins)) << c.args[0] << "\n" << r.out;
        // Every string starts with an empty one, so the check above proves nothing for --chart;
        // this one requires its standard output to be empty.
        EXPECT_EQ(r.out.empty(), c.begins.empty()) << c.args[0];
    }
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(run({"--json", "--log", log()}).out))
            .object();
    EXPECT_EQ(json["balance_seconds"].toInteger(), 40 * 3600);
    EXPECT_EQ(json["connected_seconds"].toInteger(), 1800);
    // A PNG file opens with the byte 0x89 and the letters PNG; the picture was written by the
    // --chart case in the loop.
    EXPECT_TRUE(testsupport::readFile(chart).starts_with("\x89PNG"));
}

// GNU tools' form: the reason, then where to read more; nothing on the output,
// nothing read (there is not even a settings file here).
TEST_F(ReportCommand, ARefusedLineIsOneLineAndAPointerToHelp) {
    const std::string tryHelp = "Try 'kronodex report --help' for more information.\n";
    const std::vector<std::vector<std::string>> lines = {
        {"--bogus"}, {"extra"},           {"--period", "x"},    {"--json=1"},
        {"--log"},   {"--csv", "--json"}, {"--chart", "c.gif"}, {"--alert", "--chart", "c.png"},
    };
    for (const auto& line : lines) {
        const CommandRun r = run(line);
        EXPECT_EQ(r.status, meter::kUsageStatus) << line[0];
        EXPECT_EQ(r.out, "") << line[0];
        ASSERT_TRUE(r.errors.starts_with("kronodex: ")) << r.errors;
        // Comparing everything after the first newline holds the reason to a single line and lets
        // nothing follow the pointer.
        EXPECT_EQ(r.errors.substr(r.errors.find('\n') + 1), tryHelp) << line[0];
    }
}

// 0 fine, 1 low or in debit, 3 when there is no answer; never 1 for "no data".
TEST_F(ReportCommand, AlertStatusSaysFineLowDebitOrNoAnswer) {
    struct Case {
        const char* what;
        int balance;
        bool debit;
        int lowMinutes;
        std::string more;
        int status;
        std::string line;
    };
    // The threshold itself is not low: 3600 seconds is exactly 60 minutes and gives 0, one second
    // less gives 1. A threshold of 0 turns the low warning off, but a debit still gives 1.
    const Case cases[] = {
        {"above", 3600, false, 60, "", 0, "balance 01:00:00, not below the threshold"},
        {"below", 3599, false, 60, "", 1, "balance 00:59:59, below the threshold of 60 minutes"},
        {"no threshold", 60, false, 0, "", 0, "balance 00:01:00, no low-balance threshold set"},
        {"debit", 300, true, 0, "", 1, "in debit by 00:05:00"},
        {"unlimited", 0, false, 60, "[Status]\nNoTimeLimit=1\n", 0, "the allowance is unlimited"},
    };
    writeLog();
    for (const Case& c : cases) {
        settings(c.balance, c.debit, c.lowMinutes, c.more);
        const CommandRun r = run({"--alert", "--log", log()});
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_TRUE(r.out.starts_with(c.line)) << c.what << ": " << r.out;
    }
    // The settings of the last case are still in place, so only the missing log can be the cause.
    const CommandRun unreadable = run({"--alert", "--log", (dir.path() / "missing.DAT").string()});
    EXPECT_EQ(unreadable.status, meter::kAlertUnanswered) << unreadable.errors;
    // Now the reverse: the log is there and the settings file is gone.
    std::filesystem::remove(home.configDir() / "Kronodex.ini");
    const CommandRun neverRun = run({"--alert", "--log", log()});
    EXPECT_EQ(neverRun.status, meter::kAlertUnanswered);
    EXPECT_NE(neverRun.errors.find("the meter has not run yet"), std::string::npos);
    EXPECT_EQ(run({"--log", log()}).status, 1) << "the other formats keep 1";
}

// A full disk under the output: the report is not said to be written, and
// --alert's answer is neither "fine" nor "low".
TEST_F(ReportCommand, AnOutputThatTakesNothingFails) {
    settings(40 * 3600);
    writeLog();
    for (const char* format : {"--json", "--alert", "--csv"}) {
        // Linux's /dev/full fails each write with "no space left". Output this short may sit in
        // the stream's buffer until it is flushed, so the status is right only if the command
        // flushes and checks before it returns.
        std::FILE* full = std::fopen("/dev/full", "w");
        ASSERT_NE(full, nullptr);
        const CommandRun r = run({format, "--log", log()}, full);
        EXPECT_EQ(r.status, std::string(format) == "--alert" ? meter::kAlertUnanswered : 1)
            << format;
    }
}

}  // namespace
