#pragma once

// A meter on simulated services in virtual time, with its settings file and log
// in a private folder.

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <memory>
#include <set>

#include "meter/engine/meter.h"
#include "platform/appwindow.h"
#include "platform/dialog.h"
#include "platform/hostlookup.h"
#include "platform/profile.h"
#include "platform/serial.h"
#include "platform/simulated/scriptedmessageboxes.h"
#include "platform/simulated/virtualscheduler.h"
#include "platform/toplevelwindows.h"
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
    return platform::fromLocalTime(t);
}

// The window: title, topmost, menu, and what a paint draws.
class FakeWindow final : public platform::AppWindow {
public:
    struct Drawn {
        int x, y;
        std::string text;
        platform::Rgb color;
    };
    void setTitle(std::string_view t) override {
        title_ = t;
        titles.push_back(title_);
    }
    std::string title() const override { return title_; }
    void setTopmost(bool t) override { topmost_ = t; }
    bool isTopmost() const override { return topmost_; }
    void invalidate() override { ++invalidations; }
    void setEnabled(bool e) override { enabled_ = e; }
    bool isEnabled() const override { return enabled_; }
    platform::SystemMenu& systemMenu() override { return menu_; }
    void showMinimizedNoActivate() override {}
    void beginMove() override {}

    std::vector<Drawn> paint(platform::MessageTarget& target) {
        struct Canvas : platform::PaintCanvas {
            platform::Rgb color;
            std::vector<Drawn> drawn;
            void setBackgroundColor(platform::Rgb) override {}
            void setTextColor(platform::Rgb c) override { color = c; }
            void textOut(int x, int y, std::string_view t) override {
                drawn.push_back({x, y, std::string(t), color});
            }
        } canvas;
        target.dispatch(platform::WM_PAINT, 0, reinterpret_cast<platform::LParam>(&canvas));
        return canvas.drawn;
    }

    int invalidations = 0;
    std::vector<std::string> titles;

private:
    std::string title_;
    bool topmost_ = false;
    bool enabled_ = true;
    platform::SystemMenu menu_ = platform::SystemMenu::standard();
};

class FakeWindows final : public platform::TopLevelWindows {
public:
    bool findWindow(const std::string& title) override { return open.count(title) != 0; }
    std::vector<std::string> titles() override { return {open.begin(), open.end()}; }
    bool available() const override { return true; }
    std::set<std::string> open;
};

// Lookups answer when the test says so.
class FakeHosts final : public platform::HostLookup {
public:
    explicit FakeHosts(platform::MessagePoster& poster) : poster_(poster) {}
    std::string localHostName() override { return name; }
    int startLookup(const std::string& host, unsigned message) override {
        requests.push_back(host);
        message_ = message;
        pending.insert(++last_);
        return last_;
    }
    void cancel(int handle) override {
        pending.erase(handle);
        ++cancels;
    }
    void cancelAll() override { pending.clear(); }
    platform::HostEntry takeReply(int handle) override {
        auto entry = replies[handle];
        replies.erase(handle);
        return entry;
    }
    // Answers the newest pending request, if any.
    bool answer(platform::HostEntry entry, unsigned error = 0) {
        if (pending.empty()) {
            return false;
        }
        const int handle = *pending.rbegin();
        pending.erase(handle);
        replies[handle] = std::move(entry);
        poster_.postMessage(message_, static_cast<platform::WParam>(handle),
                            platform::makeLParam(0, error));
        return true;
    }
    std::string name = "pc.example";
    std::vector<std::string> requests;
    std::set<int> pending;
    int cancels = 0;

private:
    platform::MessagePoster& poster_;
    std::map<int, platform::HostEntry> replies;
    unsigned message_ = 0;
    int last_ = 0;
};

// Ports whose only use here is the carrier line.
class CarrierPorts final : public platform::SerialPorts {
public:
    int openComm(int, std::size_t, std::size_t) override { return kNoPort; }
    void closeComm(int) override {}
    void flushComm(int, Queue) override {}
    bool setCommState(int, const std::string&) override { return false; }
    int writeComm(int, const char*, std::size_t) override { return -1; }
    int readComm(int, char*, std::size_t) override { return 0; }
    bool waitForInput(int, int) override { return false; }
    bool waitForAnyInput(const std::vector<int>&, int) override { return false; }
    bool carrierDetect(int portIndex) override { return portIndex == carrierPort && carrier; }
    bool carrier = false;
    int carrierPort = 0;
};

// Dialogs are closed at once unless a handler for their name is set.
class FakeDialogs final : public platform::DialogHost {
public:
    using Handler = std::function<int(const platform::DialogTemplate&, platform::DialogBehaviour&)>;
    int runModal(const platform::DialogTemplate& t, platform::DialogBehaviour& b) override {
        shown.push_back(t.name);
        const auto it = handlers.find(t.name);
        return it == handlers.end() ? 0 : it->second(t, b);
    }
    std::map<std::string, Handler> handlers;
    std::vector<std::string> shown;
};

// An open dialog as plain data, for the engine to write into.
class DataDialog final : public platform::DialogWindow {
public:
    const platform::DialogTemplate& dialogTemplate() const override { return template_; }
    void setText(int id, std::string_view t) override { texts[id] = t; }
    std::string text(int id) const override {
        const auto it = texts.find(id);
        return it == texts.end() ? "" : it->second;
    }
    void setEnabled(int id, bool e) override { disabled[id] = !e; }
    bool isEnabled(int id) const override {
        const auto it = disabled.find(id);
        return it == disabled.end() || !it->second;
    }
    void setChecked(int, bool) override {}
    bool isChecked(int) const override { return false; }
    void setVisible(int, bool) override {}
    void setFocus(int) override {}
    void clearItems(int) override {}
    void addItem(int, std::string_view) override {}
    std::vector<std::string> items(int) const override { return {}; }
    void setSelection(int, int) override {}
    int selection(int) const override { return -1; }
    void setProperty(int, std::string_view, long) override {}
    long property(int, std::string_view) const override { return 0; }
    void setCaption(std::string_view) override {}
    void centerOnDesktop() override {}
    void end(int) override {}
    void close() override {}

    std::map<int, std::string> texts;
    std::map<int, bool> disabled;

private:
    platform::DialogTemplate template_;
};

class MeterTest : public testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::IsolatedHome home{dir.path()};
    platform::SimulatedClock clock{Local(2026, 3, 10, 12, 0, 0)};
    platform::VirtualScheduler scheduler{clock};
    FakeWindow window;
    platform::ScriptedMessageBoxes boxes;
    FakeDialogs dialogs;
    CarrierPorts serial;
    FakeWindows windows;
    FakeHosts hosts{scheduler};
    std::unique_ptr<meter::Meter> meter;

    meter::MeterServices services() {
        return {clock, scheduler, window, boxes, dialogs, serial, windows, hosts, 4242, false};
    }
    std::filesystem::path settingsPath() const { return home.configDir() / "Kronodex.ini"; }
    std::string settings() const { return testsupport::readFile(settingsPath()); }
    std::string log() const { return testsupport::readFile(dir.path() / "Kronodex.DAT"); }
    void writeSettings(const std::string& text) { testsupport::writeFile(settingsPath(), text); }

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
        meter = std::make_unique<meter::Meter>(s);
        scheduler.setTarget(meter.get());
        meter->dispatch(platform::WM_CREATE, 0, 0);
    }
    std::string read(const char* section, const char* key) const;
};

}  // namespace metertest
