// The tray icon: its tooltip's live figures in-process, and its menu and tooltip
// under a real tray (trayer) on a private X server.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include <QApplication>

#include "meter/app/meterapp.h"
#include "meter/engine/meter.h"
#include "platform/widgets/qtappwindow.h"
#include "tests/meter/app/meterprocess.h"
#include "tests/support/child.h"
#include "tests/support/modeledit.h"
#include "tests/support/sessionbus.h"
#include "tests/support/tempdir.h"
#include "tests/support/x11driver.h"
#include "tests/support/x11observer.h"
#include "tests/support/xvfb.h"

namespace {

// Runs the meter's program object inside the test process on a temporary folder and compares the
// tooltip text its window holds with the expected lines. Each of these tests writes the settings
// file first, then builds the program and calls Start. The tests further down start the built
// program as a process of its own on a private X server, find its windows by process id or title,
// send it pointer and key input, and end it with the quit command.
class TrayToolTip : public testing::Test {
protected:
    testsupport::TempDir dir;
    // Declared after dir because it is built from its path; members are destroyed in reverse
    // order, so the home goes before the folder it lies in.
    testsupport::IsolatedHome home{dir.path()};

    // Must run before the MeterProgram is built and started. The text lands under the [LeftTime]
    // header, so each key needs its own line; further keys, such as DebitMode, can be passed with
    // the time.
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
    meter::MeterProgram program((dir.path() / "Kronodex.DAT").string());
    program.Start();
    // The tooltip is three lines: title, session state, balance. 1 hour, 0 minutes and 5 seconds
    // read 01:00:05, each part with two digits.
    EXPECT_EQ(toolTip(program),
              QString::fromUtf8("Internet Tickwise\u00A9\nNot Active\nBalance 01:00:05"));
    // No carrier and no window to wait for: the session begins at the first detection.
    ASSERT_TRUE(apptest::waitFor(10, [&] {
        // The program lives in the test's thread, where Qt delivers events while they are
        // processed here. A wait that merely slept would leave them undelivered.
        QApplication::processEvents();
        return program.meter().model().connected();
    }));
    const QString during = toolTip(program);
    // The session has just begun and no time is charged yet: the balance is still the full
    // 01:00:05 from the settings.
    EXPECT_TRUE(during.endsWith(QStringLiteral("\nSession 00:00:00\nBalance 01:00:05")))
        << during.toStdString();
    // The first line is compared with the window's own title, so that the tooltip and the window
    // cannot come to differ unnoticed.
    EXPECT_EQ(during.section('\n', 0, 0).toStdString(), program.window().title());
}

TEST_F(TrayToolTip, InDebitTellsTheTimeBeyondTheAllowance) {
    // With DebitMode=1 the same nLeft figures are told as "Debit" instead of "Balance": 5 minutes
    // become "Debit 00:05:00".
    writeSettings("nLeftHours=0\nnLeftMinutes=5\nnLeftSeconds=0\nDebitMode=1\n");
    meter::MeterProgram program((dir.path() / "Kronodex.DAT").string());
    program.Start();
    // No events are processed after Start, so the session these settings allow has not begun and
    // the middle line is "Not Active".
    EXPECT_TRUE(toolTip(program).endsWith(QStringLiteral("\nNot Active\nDebit 00:05:00")))
        << toolTip(program).toStdString();
}

// The figures are written as the engine tells of the counters and of a refresh.
TEST_F(TrayToolTip, FollowsTheCountersAndARefreshAsTheEngineTellsThem) {
    writeSettings("nLeftHours=1\nnLeftMinutes=0\nnLeftSeconds=5\n");
    meter::MeterProgram program((dir.path() / "Kronodex.DAT").string());
    program.Start();
    auto& meter = program.meter();
    // Sets hours, minutes and seconds directly in the counters, without a session charging them.
    // No events are processed between the announcement and the check, so the tooltip must be right
    // as soon as the announcing call has returned.
    metertest::Edit(meter).counters().monthlyBalance = {0, 59, 50};
    meter.model().announceCounters();
    EXPECT_TRUE(toolTip(program).endsWith(QStringLiteral("\nNot Active\nBalance 00:59:50")))
        << toolTip(program).toStdString();
    // The mode and the figure change together, and a single refresh must bring both: the word
    // turns from Balance to Debit and the time from 00:59:50 to 00:00:07.
    metertest::Edit(meter).counters().DebitMode = 1;
    metertest::Edit(meter).counters().monthlyBalance = {0, 0, 7};
    meter.model().announceRefresh();
    EXPECT_TRUE(toolTip(program).endsWith(QStringLiteral("\nNot Active\nDebit 00:00:07")))
        << toolTip(program).toStdString();
}

}  // namespace

// ---- Under a real tray: trayer on a private X server ----

namespace {

constexpr const char* kTrayer = "/usr/bin/trayer";
constexpr const char* kImport = "/usr/bin/import";

// A picture of part of the screen for the documentation, when
// KRONODEX_PICTURES_DIR names a folder and ImageMagick's import is there.
void SavePicture(const std::string& display, const std::string& name, int x, int y, int width,
                 int height) {
    // An unset or empty variable, or a missing import, means no picture and no failure, so an
    // ordinary run goes on unchanged.
    const char* folder = std::getenv("KRONODEX_PICTURES_DIR");
    if (!folder || !*folder || ::access(kImport, X_OK) != 0) {
        return;
    }
    // ImageMagick's geometry is WIDTHxHEIGHT+X+Y: x 432, y 0, width 208 and height 96 give
    // "208x96+432+0". The +repage below drops that offset from the saved picture.
    const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" +
                             std::to_string(x) + "+" + std::to_string(y);
    const std::string file = std::string(folder) + "/" + name;
    // A failed picture fails the test but does not end it, so the caller still goes on to close
    // the meter.
    EXPECT_EQ(testsupport::Run(kImport, {"-window", "root", "-crop", crop, "+repage", file},
                               {{"DISPLAY", display}})
                  .status,
              0)
        << file;
}

// The server and the bus are declared before the tray and the meter, so they are destroyed after
// the processes that use them.
TEST(TrayOnX11, TheTrayIconShowsItsMenuAndItsTooltip) {
    if (!testsupport::Xvfb::installed() || ::access(kTrayer, X_OK) != 0) {
        GTEST_SKIP() << "Xvfb or trayer is not installed";
    }
    testsupport::TempDir dir;
    testsupport::IsolatedHome home(dir.path());
    testsupport::writeFile(home.configDir() / "Kronodex.ini",
                           apptest::SettingsText(dir.path(), "SeekAddress=0\n"));
    // The width of 640 is used again below, where the tooltip's picture reaches to the right edge
    // of the screen.
    testsupport::Xvfb server("640x200x24");
    ASSERT_TRUE(server.running());
    testsupport::SessionBus bus;
    testsupport::Child tray(kTrayer,
                            {"--edge", "top", "--align", "right", "--widthtype", "request",
                             "--height", "24", "--transparent", "false", "--tint", "0x404040"},
                            {{"DISPLAY", server.displayName()}});
    testsupport::X11Observer screen(server.displayName());
    // The meter is started once the tray is there, so that its icon has a place to dock from the
    // beginning.
    ASSERT_TRUE(apptest::waitFor(20, [&] { return screen.trayRunning(); }));

    // The xcb platform makes Qt use the private X server whatever the surrounding desktop runs. Qt
    // prefers a tray host on the session bus to an X11 tray, so the private bus keeps the
    // desktop's own host out of the run.
    apptest::MeterProcess meter(dir.path(), {},
                                {{"DISPLAY", server.displayName()},
                                 {"QT_QPA_PLATFORM", "xcb"},
                                 {"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    testsupport::X11Driver user(server.displayName());
    xcb_window_t icon = 0;
    ASSERT_TRUE(apptest::waitFor(30,
                                 [&] {
                                     // With false the observer gives the meter's windows that are
                                     // embedded, not top-level: the icon once it has docked. Until
                                     // then the list is empty and icon stays 0, which is no
                                     // window.
                                     const auto embedded = screen.mapped(meter.pid(), false);
                                     icon = embedded.empty() ? 0 : embedded.front();
                                     return icon != 0;
                                 }))
        << "no icon in the tray; " << meter.errors();
    const auto ownTopLevels = [&] { return screen.mapped(meter.pid(), true).size(); };
    // The count must settle at one first; otherwise the readout appearing late could be taken for
    // the tooltip, which is recognised below by a count of two.
    ASSERT_TRUE(apptest::waitFor(20, [&] { return ownTopLevels() == 1; }));  // the readout

    // The pointer rests on the icon: its tooltip comes up, a window of its own.
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        // Aims at the middle of the icon with button 0, which is no button in X, so the pointer
        // moves there without a press. Repeated until the tooltip is up.
        user.click(icon, 0.5, 0.5, 0);
        return ownTopLevels() == 2;
    })) << meter.errors();
    int x = 0, y = 0, width = 0, height = 0;
    for (const xcb_window_t w : screen.mapped(meter.pid(), true)) {
        // The tooltip is the top-level window that does not bear the readout's title. If it has
        // gone by now, height stays 0 and the check after the loop fails.
        if (user.title(w) != "Internet Tickwise\xC2\xA9") {
            ASSERT_TRUE(screen.rectangle(w, x, y, width, height));
        }
    }
    EXPECT_GT(height, 0);
    int iconX = 0, iconY = 0, iconWidth = 0, iconHeight = 0;
    ASSERT_TRUE(screen.rectangle(icon, iconX, iconY, iconWidth, iconHeight));
    // Starts 8 pixels left of whichever is further left, tooltip or icon, but not off the screen:
    // x 500 and iconX 600 give 492, and the picture is then 148 wide.
    const int left = std::max(0, std::min(x, iconX) - 8);
    SavePicture(server.displayName(), "traytooltip.png", left, 0, 640 - left,
                std::max(y + height, iconY + iconHeight) + 8);

    // The right button opens the tray's menu; its "&History…" opens the history.
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        // The key is sent when the menu is known to be open, since it would otherwise go to
        // another window. If no history window comes within 2 seconds, the whole step is tried
        // again.
        if (user.openMenu(icon, meter.pid())) {
            user.typeKey('h');
        }
        return apptest::waitFor(2, [&] { return user.window("Kronodex\xC2\xA9 History") != 0; });
    })) << meter.errors();

    apptest::MeterProcess quit(dir.path(), {"quit"});
    // The quit process is started on the same folder as the meter. Status 0 shows that the meter
    // ended normally, not by a signal.
    EXPECT_EQ(meter.wait(20), 0) << meter.errors();
}

// While a dialog is open the tray icon still answers: its tooltip comes up, and
// its menu's "&Open panel" brings the open dialog to the front instead of
// opening the panel beside it.
TEST(TrayOnX11, WhileADialogIsOpenTheTrayShowsItsTooltipAndRaisesTheDialog) {
    if (!testsupport::Xvfb::installed() || ::access(kTrayer, X_OK) != 0) {
        GTEST_SKIP() << "Xvfb or trayer is not installed";
    }
    testsupport::TempDir dir;
    testsupport::IsolatedHome home(dir.path());
    testsupport::writeFile(home.configDir() / "Kronodex.ini",
                           apptest::SettingsText(dir.path(), "SeekAddress=0\nStayOnTop=0\n"));
    testsupport::Xvfb server("640x480x24");
    ASSERT_TRUE(server.running());
    testsupport::SessionBus bus;
    testsupport::Child tray(kTrayer,
                            {"--edge", "top", "--align", "right", "--widthtype", "request",
                             "--height", "24", "--transparent", "false"},
                            {{"DISPLAY", server.displayName()}});
    testsupport::X11Observer screen(server.displayName());
    ASSERT_TRUE(apptest::waitFor(20, [&] { return screen.trayRunning(); }));
    apptest::MeterProcess meter(dir.path(), {},
                                {{"DISPLAY", server.displayName()},
                                 {"QT_QPA_PLATFORM", "xcb"},
                                 {"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    testsupport::X11Driver user(server.displayName());
    xcb_window_t icon = 0;
    ASSERT_TRUE(apptest::waitFor(30, [&] {
        const auto embedded = screen.mapped(meter.pid(), false);
        icon = embedded.empty() ? 0 : embedded.front();
        return icon != 0;
    })) << meter.errors();
    const xcb_window_t readout = user.window("Internet Tickwise\xC2\xA9");
    ASSERT_NE(readout, 0u);
    const char* kStatus = "Kronodex\xC2\xA9 Status";
    xcb_window_t status = 0;
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        if (user.openMenu(readout, meter.pid(), 0.5, 0.3)) {
            user.typeKey('t');
        }
        // The assignment inside the condition keeps the window found, which the focus and
        // duplicate checks below compare with.
        return apptest::waitFor(2, [&] { return (status = user.window(kStatus)) != 0; });
    })) << meter.errors();
    // Status must really have the keyboard before it is taken away below; otherwise getting it
    // back would prove nothing.
    ASSERT_TRUE(user.waitForKeyboard(status));
    const auto ownTopLevels = [&] { return screen.mapped(meter.pid(), true).size(); };
    // The starting count for the next step, where the tooltip makes it three.
    ASSERT_EQ(ownTopLevels(), 2u);  // the readout and Status

    // The pointer rests on the icon: the tooltip comes up beside the dialog.
    ASSERT_TRUE(apptest::waitFor(20,
                                 [&] {
                                     user.click(icon, 0.5, 0.5, 0);
                                     return ownTopLevels() == 3;
                                 }))
        << "no tooltip while Status is open; " << meter.errors();

    // The keyboard goes elsewhere; the tray's "&Open panel" gives it back to
    // Status, and no main display opens beside it.
    user.focus(readout);
    // The focus is on the readout now, so finding it on Status shows that the menu's command moved
    // it.
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        if (user.openMenu(icon, meter.pid())) {
            user.typeKey('o');
        }
        return apptest::waitFor(2, [&] { return user.focusedWindow() == status; });
    })) << meter.errors();
    // Compares the whole list of windows with this title: a panel opened beside the dialog would
    // add a second entry.
    EXPECT_EQ(user.windows("Internet Tickwise\xC2\xA9"), std::vector<xcb_window_t>{readout})
        << "a second dialog opened";
    // Likewise, the existing dialog must have been raised and not a second Status opened.
    EXPECT_EQ(user.windows(kStatus), std::vector<xcb_window_t>{status});

    apptest::MeterProcess quit(dir.path(), {"quit"});
    EXPECT_EQ(meter.wait(20), 0) << meter.errors();
}

}  // namespace

namespace {

constexpr const char* kDunst = "/usr/bin/dunst";

// The daemon's look for the picture: the app icon from the folder the test fills,
// the fonts the tests have, a notice that stays until it is pictured.
constexpr const char* kDunstConfig = R"([global]
    font = DejaVu Sans 10
    width = 320
    origin = top-right
    offset = 8x8
    frame_width = 1
    padding = 8
    horizontal_padding = 8
    min_icon_size = 32
    max_icon_size = 32
    format = "<b>%s</b>\n%b"
[urgency_normal]
    background = "#202020"
    foreground = "#f0f0f0"
    frame_color = "#00c000"
    timeout = 0
[urgency_critical]
    background = "#400000"
    foreground = "#ffffff"
    frame_color = "#ff0000"
    timeout = 0
)";

// The balance starts at 3605 seconds; one 15-second tick leaves 3590, or 00:59:50, which is below
// the hour and raises the alert. The daemon and the meter must share one bus, over which the
// notice travels, and one display, on which the test looks for it.
TEST(NotificationOnX11, TheDesktopsDaemonShowsTheAlertWithTheMetersIcon) {
    if (!testsupport::Xvfb::installed() || ::access(kDunst, X_OK) != 0 ||
        !testsupport::SessionBus::installed()) {
        GTEST_SKIP() << "Xvfb, dunst or dbus-daemon is not installed";
    }
    testsupport::TempDir dir;
    testsupport::IsolatedHome home(dir.path());
    // A session from the start, 1:00:05 left: the first tick goes below one hour.
    testsupport::writeFile(
        home.configDir() / "Kronodex.ini",
        apptest::SettingsText(dir.path(), "Trigger=<None>\nCarrierDetect=0\nSeekAddress=0\n",
                              "[LeftTime]\nnLeftHours=1\nnLeftMinutes=0\n"
                              "nLeftSeconds=5\n"));
    const auto icons = dir.path() / "icons";
    std::filesystem::create_directories(icons);
    // Draws the icon at 32 pixels, the size the daemon's settings ask for, into the folder that
    // icon_path names.
    ASSERT_EQ(testsupport::Run(KX_METERICON, {(icons / "kronodex.png").string(), "32"}).status, 0);
    // The icon folder is known only at run time, so it is added to the fixed text in another
    // [global] section.
    testsupport::writeFile(
        dir.path() / "dunstrc",
        std::string(kDunstConfig) + "[global]\n    icon_path = " + icons.string() + "\n");

    testsupport::Xvfb server("640x200x24");
    ASSERT_TRUE(server.running());
    testsupport::SessionBus bus;
    ASSERT_TRUE(bus.running());
    testsupport::Child daemon(
        kDunst, {"-config", (dir.path() / "dunstrc").string()},
        {{"DISPLAY", server.displayName()}, {"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    // The meter's clocks four times faster: the first tick, and its alert, in about 4 s.
    auto env = apptest::spedUpClocks(4);
    // Adds to the variables that speed up the clock; insert leaves a key that is already set as it
    // is.
    env.insert({{"DISPLAY", server.displayName()},
                {"QT_QPA_PLATFORM", "xcb"},
                {"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    apptest::MeterProcess meter(dir.path(), {}, env);
    testsupport::X11Driver user(server.displayName());
    xcb_window_t notice = 0;
    ASSERT_TRUE(apptest::waitFor(40, [&] {
        notice = user.window("Dunst");
        return notice != 0;
    })) << meter.errors();
    // Looked at after the notice is up, when the alert has already been sent.
    EXPECT_EQ(meter.errors().find("balance low"), std::string::npos)
        << "the daemon took it: no fallback line";
    testsupport::X11Observer screen(server.displayName());
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(screen.rectangle(notice, x, y, width, height));
    EXPECT_GT(width, 0);
    // Leaves 8 pixels around the notice: x 310 and width 322 give a picture from 302 that is 338
    // wide, ending at the screen's edge, 640.
    SavePicture(server.displayName(), "notification.png", std::max(0, x - 8), std::max(0, y - 8),
                width + 16, height + 16);

    apptest::MeterProcess quit(dir.path(), {"quit"});
    EXPECT_EQ(meter.wait(20), 0) << meter.errors();
}

}  // namespace
