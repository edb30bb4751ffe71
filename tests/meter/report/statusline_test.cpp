// The status bar's line and object: the class and share a bar styles by, the
// JSON read back as waybar reads it, and the status file the meter writes.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "meter/report/statuscommand.h"
#include "meter/report/statusline.h"
#include "tests/support/tempdir.h"

namespace {

using meter::StatusFigures;

// Fixed figures around the varied ones: a session of 754 s (00:12:34) when connected, 3723 s today
// and an allowance of 180000 s. A debit is passed as a negative balance.
StatusFigures figures(bool connected, std::int64_t balance, bool debit, int lowMinutes) {
    StatusFigures f;
    f.live = true;
    f.connected = connected;
    f.sessionSeconds = connected ? 754 : 0;
    f.dailySeconds = 3723;
    f.allowanceSeconds = 50 * 3600;
    f.balanceSeconds = balance;
    f.debit = debit;
    f.usedSeconds = debit ? f.allowanceSeconds - balance : f.allowanceSeconds - balance;
    f.lowBalanceMinutes = lowMinutes;
    return f;
}

TEST(StatusLine, ClassShareAndLineFollowTheFigures) {
    struct Case {
        StatusFigures f;
        const char* cls;
        int percentage;
        const char* line;
    };
    // The share is the used part of the allowance, rounded: 59 s left means 179941 of 180000,
    // 99.97 %, shown as 100. An overrun of 300 s also stays at 100. "low" needs a balance under
    // the threshold, so 3599 s is low at 60 minutes and 3600 s is not. The debit flag decides the
    // class even at a balance of 0, and the line prints the overrun without its sign.
    const Case cases[] = {
        {figures(false, 40 * 3600, false, 60), "idle", 20, "Not Active, balance 40:00:00"},
        {figures(true, 40 * 3600, false, 60), "active", 20, "Session 00:12:34, balance 40:00:00"},
        {figures(true, 3599, false, 60), "low", 98, "Session 00:12:34, balance 00:59:59"},
        {figures(false, 3600, false, 60), "idle", 98, "Not Active, balance 01:00:00"},
        {figures(false, 59, false, 0), "idle", 100, "Not Active, balance 00:00:59"},
        {figures(true, 0, true, 60), "debit", 100, "Session 00:12:34, debit 00:00:00"},
        {figures(true, -300, true, 60), "debit", 100, "Session 00:12:34, debit 00:05:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(meter::StatusClass(c.f), c.cls) << c.line;
        EXPECT_EQ(meter::StatusPercentage(c.f), c.percentage) << c.line;
        EXPECT_EQ(meter::FormatStatusLine(c.f), c.line);
    }
    // An allowance of zero leaves nothing to take a share of; the answer is 0.
    StatusFigures noAllowance = figures(false, 0, false, 0);
    noAllowance.allowanceSeconds = 0;
    EXPECT_EQ(meter::StatusPercentage(noAllowance), 0) << "no division by zero";
}

// waybar reads one JSON object per line: strings for text, tooltip and class,
// a whole number for percentage.
TEST(StatusLine, JsonIsOneObjectOnOneLineAsWaybarReadsIt) {
    // The same kind of figures taken from the settings file rather than from a running meter,
    // which adds the "(saved)" mark checked below.
    StatusFigures saved = figures(false, -300, true, 60);
    saved.live = false;
    for (const StatusFigures& f : {figures(true, 3599, false, 60), saved}) {
        const std::string text = meter::FormatStatusJson(f);
        ASSERT_EQ(text.find('\n'), std::string::npos) << text;
        QJsonParseError error{};
        // Qt reports an error for anything after the first JSON value, so a clean parse also means
        // there is just one.
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << text;
        const QJsonObject o = document.object();
        EXPECT_TRUE(o["text"].isString() && o["tooltip"].isString() && o["class"].isString());
        ASSERT_TRUE(o["percentage"].isDouble());
        // toInt gives 0 for a number that is not whole, so a share such as 98.5 would fail here.
        EXPECT_EQ(o["percentage"].toDouble(), o["percentage"].toInt());
        EXPECT_EQ(o["class"].toString().toStdString(), meter::StatusClass(f));
        EXPECT_EQ(o["percentage"].toInt(), meter::StatusPercentage(f));
        // The tooltip's lines are lines once parsed, not "\n" on the bar.
        EXPECT_TRUE(o["tooltip"].toString().contains(u'\n'));
    }
    const QJsonObject live =
        QJsonDocument::fromJson(
            QByteArray::fromStdString(meter::FormatStatusJson(figures(true, 3599, false, 60))))
            .object();
    EXPECT_EQ(live["text"].toString(), "Session 00:12:34, balance 00:59:59");
    const QJsonObject old =
        QJsonDocument::fromJson(QByteArray::fromStdString(meter::FormatStatusJson(saved))).object();
    EXPECT_EQ(old["text"].toString(), "Not Active, debit 00:05:00 (saved)");
    EXPECT_TRUE(old["tooltip"].toString().contains("saved figures: no meter is running"));
}

TEST(StatusLine, StatusFileReadsBackWhatWasWritten) {
    const StatusFigures f = figures(true, -300, true, 45);
    const auto file = meter::ParseStatusFile(meter::StatusFileText(f, 4242));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->pid, 4242);
    // The figures are compared through the JSON they produce, which covers what a bar would show
    // without listing the fields.
    EXPECT_EQ(meter::FormatStatusJson(file->figures), meter::FormatStatusJson(f));
    EXPECT_FALSE(meter::ParseStatusFile("").has_value());
    // A file without a process id, or with a negative one, is refused whole, since nothing could
    // tell whether its meter still runs.
    EXPECT_FALSE(meter::ParseStatusFile("connected=1\nbalance=5\n").has_value()) << "no pid";
    EXPECT_FALSE(meter::ParseStatusFile("pid=-3\n").has_value());
}

// No meter runs: the figures the settings file saved, said as such; a status
// file left by a meter that was killed is not taken for a running one.
TEST(StatusCommand, WithoutARunningMeterTheSavedFiguresAreSaidAsSuch) {
    testsupport::TempDir dir;
    testsupport::IsolatedHome home(dir.path());
    // Returns standard output and hands the status back through the pointer. The buffer holds up
    // to 1023 bytes, enough for one status line; the error stream is closed unread.
    const auto run = [](std::vector<std::string> args, int* status) {
        std::FILE* out = std::tmpfile();
        std::FILE* errors = std::tmpfile();
        *status = meter::RunStatusCommand(args, out, errors);
        std::rewind(out);
        char buffer[1024] = {};
        const std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, out);
        std::fclose(out);
        std::fclose(errors);
        return std::string(buffer, got);
    };
    int status = -1;
    EXPECT_EQ(run({}, &status), "");
    EXPECT_EQ(status, 1) << "no settings file: the meter has never run";

    // Only the hours are given; the minutes and seconds left out count as 0, hence 40:00:00 below.
    testsupport::writeFile(home.configDir() / "Kronodex.ini",
                           "[Service]\niHourPerMonth=50\n[LeftTime]\nnLeftHours=40\n"
                           "[CumulTime]\nnOrgHours=10\n");
    // The stale file disagrees with the settings on purpose: connected, with 7 seconds left. Had
    // it been believed, the line would show a session and 00:00:07 instead of the saved 40 hours.
    testsupport::writeFile(meter::StatusFilePath(),
                           meter::StatusFileText(figures(true, 7, false, 0), 999999));
    EXPECT_EQ(run({}, &status),
              "Not Active, balance 40:00:00 (saved figures: no meter is running)\n");
    EXPECT_EQ(status, 0);
    // The JSON text carries the short mark "(saved)", where the plain line spells out the reason.
    EXPECT_TRUE(run({"--json"}, &status)
                    .starts_with("{\"text\": \"Not Active, balance 40:00:00 (saved)\""));
}

}  // namespace
