// `kronodex panel` beside the built meter on a private X server: it opens the
// running meter's control panel, a second request brings no second panel, a
// plain second start still leaves the meter alone, and without a meter it fails.
#include <gtest/gtest.h>

#include "tests/meter/app/meterfolder.h"
#include "tests/meter/app/meterprocess.h"
#include "tests/support/x11driver.h"
#include "tests/support/xvfb.h"

namespace {

using apptest::MeterProcess;
using apptest::waitFor;

constexpr const char* kTitle = "Internet Tickwise\xC2\xA9";

class PanelCommand : public apptest::MeterFolder {
protected:
    testsupport::Xvfb server{"1024x768x24"};

    void SetUp() override {
        if (!testsupport::Xvfb::installed()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        ASSERT_TRUE(server.running());
        prepare("CarrierDetect=1\nSeekAddress=0\n");
    }
    std::map<std::string, std::string> environment() const {
        return {{"DISPLAY", server.displayName()}, {"QT_QPA_PLATFORM", "xcb"}};
    }
    int run(const std::vector<std::string>& args, std::string* errors = nullptr) {
        MeterProcess p(dir.path(), args, environment());
        const int status = p.wait(20);
        if (errors) {
            *errors = p.errors();
        }
        return status;
    }
};

TEST_F(PanelCommand, OpensTheRunningMetersPanelOnce) {
    std::string errors;
    EXPECT_EQ(run({"panel"}, &errors), 1) << "no meter runs";
    EXPECT_NE(errors.find("no meter of this user is running"), std::string::npos) << errors;

    MeterProcess meter(dir.path(), {}, environment());
    testsupport::X11Driver x(server.displayName());
    ASSERT_TRUE(x.connected());
    ASSERT_TRUE(waitFor(30, [&] { return x.windows(kTitle).size() == 1 && running(meter); }))
        << meter.errors();

    // A plain second start changes nothing: no panel, the meter goes on.
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(x.windows(kTitle).size(), 1u);

    EXPECT_EQ(run({"panel"}, &errors), 0) << errors;
    ASSERT_TRUE(waitFor(20, [&] { return x.windows(kTitle).size() == 2; }))
        << "the control panel did not open: " << meter.errors();
    EXPECT_EQ(run({"PANEL"}), 0);
    // The second request raises the open panel (best seen after a round trip
    // of another command; its own handling shows nothing outside).
    EXPECT_EQ(run({"status"}), 0);
    EXPECT_EQ(x.windows(kTitle).size(), 2u) << "a second control panel";
    EXPECT_EQ(meter.wait(0), -1) << "the meter ended: " << meter.errors();

    MeterProcess quit(dir.path(), {"quit"});
    EXPECT_EQ(quit.wait(30), 0) << quit.errors();
    EXPECT_EQ(meter.wait(20), 0) << meter.errors();
}

}  // namespace
