#pragma once

// A meter on simulated services in virtual time, with its settings file and log
// in a private folder.

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "meter/engine/assemblemeter.h"
#include "meter/engine/meter.h"
#include "meter/engine/meterwindowevents.h"
#include "platform/dialog.h"
#include "platform/profile.h"
#include "platform/simulated/recordingappwindow.h"
#include "platform/simulated/recordingdialog.h"
#include "platform/simulated/recordingdialoghost.h"
#include "platform/simulated/recordingnotifications.h"
#include "platform/simulated/scriptedhostlookup.h"
#include "platform/simulated/scriptedmessageboxes.h"
#include "platform/simulated/scriptedserialports.h"
#include "platform/simulated/virtualscheduler.h"
#include "platform/simulated/windowlist.h"
#include "tests/support/tempdir.h"

namespace metertest {

inline platform::CalendarTime Local(int year, int month, int day, int h = 12, int m = 0,
                                    int s = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    t.tm_isdst = -1;  // whichever is in force on that day
    return platform::fromLocalTime(t);
}

// A window listening to the engine, as the control panel's are while open:
// what it last heard of each thing.
struct HeardState final : meter::MeterListener {
    std::optional<meter::ConnectionShown> connection;
    std::string hostName;
    std::string address;
    bool seeking = false;  // the last address news was a seek beginning
    std::optional<meter::UsageCounters> counters;
    bool charged = true;
    std::optional<platform::CalendarTime> clockTick;
    bool sessionEnded = false;  // told that no one may be there to answer

    void countersChanged(const meter::UsageCounters& c) override { counters = c; }
    void connectionChanged(meter::ConnectionShown state) override { connection = state; }
    void addressSought(const std::string& name) override {
        hostName = name;
        seeking = true;
    }
    void addressChanged(const std::string& name, const std::string& found) override {
        hostName = name;
        address = found;
        seeking = false;
    }
    void chargingChanged(bool now) override { charged = now; }
    void clockTicked(platform::CalendarTime now) override { clockTick = now; }
    void sessionEnding() override { sessionEnded = true; }
};

class MeterTest : public testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::IsolatedHome home{dir.path()};
    platform::SimulatedClock clock{Local(2026, 3, 10, 12, 0, 0)};
    platform::VirtualScheduler scheduler{clock};
    platform::RecordingAppWindow window;
    platform::ScriptedMessageBoxes boxes;
    platform::RecordingDialogHost dialogs;
    // Probing blocks the meter's thread: time passes with no timer served.
    platform::ScriptedSerialPorts serial{clock, [this](std::uint32_t ms) { clock.advanceMs(ms); }};
    platform::WindowList windows;
    platform::ScriptedHostLookup hosts{clock};
    platform::RecordingNotifications notifications;
    std::unique_ptr<meter::Meter> meter;
    std::unique_ptr<meter::MeterWindowEvents> windowEvents;  // the window reaches the meter here
    // (and the readout listens), as the program assembles it
    // What start() links into a new meter before its window is created (as the
    // program links the control panel).
    std::function<void(meter::Meter&)> beforeCreate;

    MeterTest() {
        hosts.setLocalHostName("pc.example");
        // Replies arrive when they fall due as virtual time runs.
        hosts.setWakeUp([this](std::uint32_t afterMs) {
            scheduler.at(clock.monotonicMs() + afterMs, [this] { hosts.deliverDue(); });
        });
    }

    meter::MeterServices services() {
        meter::MeterServices s{clock,  scheduler, window, boxes, dialogs,
                               serial, windows,   hosts,  4242,  false};
        s.notifications = &notifications;
        return withLog(s);
    }
    // The services with this test's session log, as the program decides it once.
    meter::MeterServices withLog(meter::MeterServices s) const {
        s.sessionLog = logPath().string();
        return s;
    }
    std::filesystem::path logPath() const { return dir.path() / "Kronodex.DAT"; }
    std::filesystem::path settingsPath() const { return home.configDir() / "Kronodex.ini"; }
    std::string settings() const { return testsupport::readFile(settingsPath()); }
    std::string log() const { return testsupport::readFile(dir.path() / "Kronodex.DAT"); }
    void writeSettings(const std::string& text) { testsupport::writeFile(settingsPath(), text); }
    // The dialer holds COM1, the meter's port, with its carrier up or down.
    void setCarrier(bool up) {
        serial.setPort(1, platform::ScriptedSerialPorts::busy());
        serial.setCarrier(1, up);
    }

    // A settings file for a billing period that is running and a known modem.
    void writeCurrentSettings(const std::string& extra = "") {
        std::tm now{};
        platform::toLocalTime(clock.now(), now);
        writeSettings("[Service]\niMonthIndex=" + std::to_string(now.tm_mon) +
                      "\niDayOfMonth=1\niYear=" + std::to_string(now.tm_year + 1900) +
                      "\niDaysInMonth=31\n[Comm Port]\nnComPort=1\n" + extra);
    }

    // Sets keys given as "Section/Key=value" over what the file holds.
    void setKeys(std::initializer_list<std::string> keys) {
        for (const auto& k : keys) {
            const auto slash = k.find('/');
            const auto equals = k.find('=');
            platform::WritePrivateProfileString(k.substr(0, slash),
                                                k.substr(slash + 1, equals - slash - 1),
                                                k.substr(equals + 1).c_str(), "Kronodex.ini");
        }
    }

    void start(bool titleDisplay = false) {
        auto s = services();
        s.titleDisplay = titleDisplay;
        windowEvents.reset();  // before the meter it follows
        meter::AssembledMeter assembled = meter::AssembleMeter({s, {}, beforeCreate});
        meter = std::move(assembled.meter);
        windowEvents = std::move(assembled.windowEvents);
        meter->dispatch(platform::WM_CREATE, 0, 0);
    }
    // A key of the settings file as it is on disk; "<absent>" when missing.
    std::string read(const char* section, const char* key) const {
        return platform::GetPrivateProfileString(section, key, "<absent>", 256, "Kronodex.ini");
    }
};

}  // namespace metertest
