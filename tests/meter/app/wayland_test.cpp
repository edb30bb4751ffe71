// The built meter on Wayland desktops (mutter, kwin_wayland, sway, each headless
// on a private session bus), started with a session's usual environment: its
// windows on the desktop's Xwayland where there is one, with their corner and
// their place on top; natively without X, saying once what that loses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "tests/meter/app/meterprocess.h"
#include "tests/support/compositor.h"
#include "tests/support/sessionbus.h"
#include "tests/support/tempdir.h"
#include "tests/support/x11driver.h"
#include "tests/support/x11observer.h"

namespace {

using apptest::MeterProcess;
using apptest::waitFor;
using testsupport::WaylandCompositor;

constexpr const char* kTitle = "Internet Tickwise\xC2\xA9";
constexpr const char* kNotice = "Kronodex\xC2\xA9: no X on this Wayland desktop\t";

int count(const std::string& text, const std::string& word) {
    int n = 0;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        ++n;
    }
    return n;
}

// The test's own X connections use the desktop's X authority.
class XAuthorityForTheTest {
public:
    explicit XAuthorityForTheTest(const std::string& file) {
        if (const char* old = std::getenv("XAUTHORITY")) {
            old_ = old;
        }
        if (!file.empty()) {
            ::setenv("XAUTHORITY", file.c_str(), 1);
        }
    }
    ~XAuthorityForTheTest() {
        if (old_.empty()) {
            ::unsetenv("XAUTHORITY");
        } else {
            ::setenv("XAUTHORITY", old_.c_str(), 1);
        }
    }

private:
    std::string old_;
};

// Runs a program to its end; its exit status.
int Run(const std::vector<std::string>& words, const std::map<std::string, std::string>& env) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        for (const auto& [k, v] : env) {
            ::setenv(k.c_str(), v.c_str(), 1);
        }
        std::vector<char*> argv;
        for (const auto& w : words) {
            argv.push_back(const_cast<char*>(w.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// With KRONODEX_PICTURES_DIR set: the desktop's screen as a picture, through
// grim where the compositor lends its screen (sway's screencopy). Elsewhere only the X
// windows can be read (a rootless Xwayland has no root picture): the readout's
// X window is drawn where it lies on a screen of the output's size.
void DrawPicture(const WaylandCompositor& desktop, const std::string& name,
                 xcb_window_t readout = 0, int x = 0, int y = 0) {
    const char* folder = std::getenv("KRONODEX_PICTURES_DIR");
    if (!folder) {
        return;
    }
    const std::string file = std::string(folder) + "/" + name;
    // A window is on the screen once the picture holds more than the background.
    const auto shown = [&] {
        const std::string count = file + ".colours";
        Run({"/bin/sh", "-c", "/usr/bin/convert '" + file + "' -format %k info: > '" + count + "'"},
            {});
        const std::string colours = testsupport::readFile(count);
        std::filesystem::remove(count);
        return !colours.empty() && colours != "1";
    };
    if (std::string(desktop.name()) == "sway" && ::access("/usr/bin/grim", X_OK) == 0 &&
        waitFor(10, [&] {
            return Run({"/usr/bin/grim", file},
                       {{"WAYLAND_DISPLAY", desktop.socket().string()},
                        {"XDG_RUNTIME_DIR", desktop.runtimeDir().string()}}) == 0 &&
                   shown();
        })) {
        return;
    }
    if (readout == 0) {
        return;
    }
    const std::string window = file + ".window.png";
    if (Run({"/usr/bin/import", "-display", desktop.xDisplay(), "-window", std::to_string(readout),
             window},
            {{"XAUTHORITY", desktop.xAuthority()}}) == 0) {
        Run({"/usr/bin/convert", "-size", "1024x768", "xc:#3c3c3c", window, "-geometry",
             "+" + std::to_string(x) + "+" + std::to_string(y), "-composite", file},
            {});
        std::filesystem::remove(window);
    }
}

// For a meter whose windows are native Wayland ones: Qt's Wayland platform
// leaves allocations of libwayland-client, and of a module it unloads at the
// end (which a suppression cannot name), to the end of the process; leaks of
// the meter's own code are looked for on the other platforms.
std::map<std::string, std::string> Native(std::map<std::string, std::string> env) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    env["ASAN_OPTIONS"] =
        std::string(asan && *asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    return env;
}

class WaylandDesktop : public testing::TestWithParam<WaylandCompositor::Kind> {
protected:
    testsupport::TempDir dir;
    testsupport::IsolatedHome home{dir.path()};
    testsupport::SessionBus bus;

    void SetUp() override {
        if (!testsupport::SessionBus::installed() || !bus.running()) {
            GTEST_SKIP() << "no private session bus (dbus-daemon), which the compositors need";
        }
    }
    // A session's environment: no QT_QPA_PLATFORM, the desktop's displays and bus.
    std::map<std::string, std::string> session(const WaylandCompositor& desktop) const {
        auto env = desktop.sessionEnvironment();
        env["QT_QPA_PLATFORM"] = "";
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
        return env;
    }
    bool running(const MeterProcess& meter) const {
        const auto read = [](const char* section, const char* key) {
            return platform::GetPrivateProfileString(section, key, "", 40, "Kronodex.ini");
        };
        return read("Special", "hwnd") == std::to_string(meter.pid()) &&
               read("LastLogON", "Time") == "0";
    }
};

std::string KindName(const testing::TestParamInfo<WaylandCompositor::Kind>& info) {
    switch (info.param) {
        case WaylandCompositor::Kind::Mutter:
            return "Mutter";
        case WaylandCompositor::Kind::Kwin:
            return "Kwin";
        case WaylandCompositor::Kind::Sway:
            return "Sway";
    }
    return "";
}

// The readout is an X window of the desktop's Xwayland: on top, on every
// workspace, in the lower left corner of the screen, where the desktop's X
// window manager honours these.
TEST_P(WaylandDesktop, TheReadoutTakesTheDesktopsXDisplay) {
    WaylandCompositor desktop(GetParam(), dir.path(), bus.address(), true);
    if (!desktop.running()) {
        GTEST_SKIP() << desktop.whyNot();
    }
    XAuthorityForTheTest authority(desktop.xAuthority());
    testsupport::writeFile(home.configDir() / "Kronodex.ini",
                           apptest::SettingsText(dir.path(), "StayOnTop=1\nSeekAddress=0\n"));
    MeterProcess meter(dir.path(), {}, session(desktop));
    testsupport::X11Driver user(desktop.xDisplay());
    ASSERT_TRUE(user.connected()) << desktop.xDisplay();
    testsupport::X11Observer ear(desktop.xDisplay());
    xcb_window_t readout = 0;
    ASSERT_TRUE(waitFor(30, [&] { return (readout = user.window(kTitle)) != 0; }))
        << meter.errors() << desktop.output();

    if (GetParam() == WaylandCompositor::Kind::Sway) {
        // wlroots' X window manager knows neither _NET_WM_STATE_ABOVE nor _STICKY
        // and centres a floating window: under sway the X window serves the
        // trigger's window titles, not the readout's place.
        DrawPicture(desktop, "readout-sway.png");
        int x = -1, y = -1, width = 0, height = 0;
        EXPECT_TRUE(ear.rectangle(readout, x, y, width, height));
        std::cout << "[ NOTE ] sway: the readout at " << x << "," << y << ", " << width << "x"
                  << height << "\n";
        meter.signal(SIGTERM);
        EXPECT_EQ(meter.wait(20), 0) << meter.errors();
        return;
    }
    const auto states = [&] { return ear.numbers(readout, "_NET_WM_STATE"); };
    const auto holds = [&](const char* state) {
        const auto now = states();
        return std::find(now.begin(), now.end(), ear.atom(state)) != now.end();
    };
    EXPECT_TRUE(waitFor(10, [&] { return holds("_NET_WM_STATE_ABOVE"); })) << "on top";
    EXPECT_TRUE(waitFor(10, [&] { return holds("_NET_WM_STATE_STICKY"); })) << "on every workspace";
    EXPECT_EQ(ear.numbers(readout, "_NET_WM_DESKTOP"), std::vector<std::uint32_t>{0xFFFFFFFF});
    int x = -1, y = -1, width = 0, height = 0;
    const auto inTheCorner = [&] {
        return ear.rectangle(readout, x, y, width, height) && x == 0 && y + height == 768;
    };
    EXPECT_TRUE(waitFor(10, inTheCorner)) << x << "," << y << " " << width << "x" << height;
    std::cout << "[ NOTE ] " << desktop.name() << ": the readout at " << x << "," << y << ", "
              << width << "x" << height << "\n";
    EXPECT_EQ(count(meter.errors(), "no X on this Wayland desktop"), 0) << meter.errors();
    DrawPicture(desktop, std::string("readout-") + desktop.name() + ".png", readout, x, y);

    MeterProcess quit(dir.path(), {"quit"}, session(desktop));
    EXPECT_EQ(quit.wait(30), 0) << quit.errors();
    EXPECT_EQ(meter.wait(20), 0) << meter.errors();
}

// Without X the meter runs natively and says once, as a notification, what is
// lost and what still works; a dialer's window title is named as lost only
// while a trigger names one.
TEST_P(WaylandDesktop, WithoutXTheMeterRunsNativelyAndSaysOnceWhatIsLost) {
    WaylandCompositor desktop(GetParam(), dir.path(), bus.address(), false);
    if (!desktop.running()) {
        GTEST_SKIP() << desktop.whyNot();
    }
    const std::string record = (dir.path() / "notifications.txt").string();
    testsupport::Child recorder(KX_NOTIFYRECORDER, {record},
                                {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    ASSERT_TRUE(waitFor(10, [&] { return std::filesystem::exists(record); }));
    struct Case {
        const char* trigger;
        bool windowLost;
    };
    for (const Case& c : {Case{"Connected to Internet", true}, Case{"<interface ppp0>", false}}) {
        testsupport::writeFile(record, "");
        testsupport::writeFile(
            home.configDir() / "Kronodex.ini",
            apptest::SettingsText(dir.path(), std::string("Trigger=") + c.trigger +
                                                  "\nSeekAddress=0\nCarrierDetect=0\n"));
        MeterProcess meter(dir.path(), {}, Native(session(desktop)));
        ASSERT_TRUE(waitFor(30, [&] { return count(testsupport::readFile(record), kNotice) == 1; }))
            << meter.errors() << desktop.output();
        ASSERT_TRUE(waitFor(20, [&] { return running(meter); })) << meter.errors();
        if (c.windowLost) {
            DrawPicture(desktop, std::string("readout-") + desktop.name() + "-native.png");
        }
        MeterProcess quit(dir.path(), {"quit"}, Native(session(desktop)));
        EXPECT_EQ(quit.wait(30), 0) << quit.errors();
        EXPECT_EQ(meter.wait(20), 0) << meter.errors();
        const std::string calls = testsupport::readFile(record);
        EXPECT_EQ(count(calls, kNotice), 1) << c.trigger << ": said once\n" << calls;
        EXPECT_EQ(count(calls, "trigger window"), c.windowLost ? 1 : 0) << c.trigger << calls;
        for (const char* kept : {"interface trigger", "carrier", "tray", "status line"}) {
            EXPECT_NE(calls.find(kept), std::string::npos) << kept << " still works\n" << calls;
        }
        EXPECT_NE(calls.find("\tapp=Kronodex\ticon=kronodex\t"), std::string::npos) << calls;
    }
}

INSTANTIATE_TEST_SUITE_P(Compositors, WaylandDesktop,
                         testing::Values(WaylandCompositor::Kind::Mutter,
                                         WaylandCompositor::Kind::Kwin,
                                         WaylandCompositor::Kind::Sway),
                         KindName);

// A platform the user chose is kept: with QT_QPA_PLATFORM=wayland the readout is
// no X window, though the desktop has X, and the notice comes.
TEST(WaylandChoice, APlatformTheUserChoseIsKept) {
    testsupport::TempDir dir;
    testsupport::IsolatedHome home(dir.path());
    testsupport::SessionBus bus;
    if (!testsupport::SessionBus::installed() || !bus.running()) {
        GTEST_SKIP() << "no private session bus (dbus-daemon)";
    }
    WaylandCompositor desktop(WaylandCompositor::Kind::Mutter, dir.path(), bus.address(), true);
    if (!desktop.running()) {
        GTEST_SKIP() << desktop.whyNot();
    }
    XAuthorityForTheTest authority(desktop.xAuthority());
    const std::string record = (dir.path() / "notifications.txt").string();
    testsupport::Child recorder(KX_NOTIFYRECORDER, {record},
                                {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    ASSERT_TRUE(waitFor(10, [&] { return std::filesystem::exists(record); }));
    testsupport::writeFile(home.configDir() / "Kronodex.ini",
                           apptest::SettingsText(dir.path(), "SeekAddress=0\n"));
    auto env = desktop.sessionEnvironment();
    env["QT_QPA_PLATFORM"] = "wayland";
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
    MeterProcess meter(dir.path(), {}, Native(env));
    ASSERT_TRUE(waitFor(30, [&] { return count(testsupport::readFile(record), kNotice) == 1; }))
        << meter.errors();
    testsupport::X11Driver user(desktop.xDisplay());
    EXPECT_TRUE(user.windows(kTitle).empty()) << "the readout is a Wayland window";
    meter.signal(SIGTERM);
    EXPECT_EQ(meter.wait(20), 0) << meter.errors();
}

}  // namespace
