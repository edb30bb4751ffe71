// The tray icon: its tooltip's live figures in-process, and its menu and tooltip
// under a real tray (trayer) on a private X server.
#include <gtest/gtest.h>

#include <QApplication>

#include "meter/app/meterapp.h"
#include "meter/engine/meter.h"
#include "platform/widgets/qtappwindow.h"
#include "tests/meter/app/meterprocess.h"
#include "tests/support/tempdir.h"

namespace {

class TrayToolTip : public testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::IsolatedHome home{dir.path()};

    void writeSettings(const std::string& leftTime) {
        testsupport::writeFile(home.configDir() / "Kronodex.ini",
                               apptest::SettingsText(dir.path(),
                                                     "Trigger=<None>\nCarrierDetect=0\n"
                                                     "SeekAddress=0\n",
                                                     "[LeftTime]\n" + leftTime));
    }
    static QString toolTip(meter::MeterProgram& program) { return program.window().trayToolTip(); }
};

TEST_F(TrayToolTip, ShowsTheTitleTheSessionOrNotActiveAndTheBalance) {
    writeSettings("nLeftHours=1\nnLeftMinutes=0\nnLeftSeconds=5\n");
    meter::MeterProgram program;
    program.Start();
    EXPECT_EQ(toolTip(program),
              QString::fromUtf8("Internet Tickwise\u00A9\nNot Active\nBalance 01:00:05"));
    // No carrier and no window to wait for: the session begins at the first detection.
    ASSERT_TRUE(apptest::waitFor(10, [&] {
        QApplication::processEvents();
        return program.meter().connected != 0;
    }));
    const QString during = toolTip(program);
    EXPECT_TRUE(during.endsWith(QStringLiteral("\nSession 00:00:00\nBalance 01:00:05")))
        << during.toStdString();
    EXPECT_EQ(during.section('\n', 0, 0).toStdString(), program.window().title());
}

TEST_F(TrayToolTip, InDebitTellsTheTimeBeyondTheAllowance) {
    writeSettings("nLeftHours=0\nnLeftMinutes=5\nnLeftSeconds=0\nDebitMode=1\n");
    meter::MeterProgram program;
    program.Start();
    EXPECT_TRUE(toolTip(program).endsWith(QStringLiteral("\nNot Active\nDebit 00:05:00")))
        << toolTip(program).toStdString();
}

}  // namespace
