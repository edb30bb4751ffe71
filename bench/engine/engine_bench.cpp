// Cost of the meter's per-tick work: one AdvanceCounters, one with the periodic
// backup it triggers, and one log entry. Runs in a private temporary folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "meter/engine/meter.h"
#include "meter/engine/sessionclock.h"
#include "meter/engine/sessionlog.h"
#include "platform/appwindow.h"
#include "platform/dialog.h"
#include "platform/hostlookup.h"
#include "platform/serial.h"
#include "platform/simulated/scriptedmessageboxes.h"
#include "platform/simulated/virtualscheduler.h"
#include "platform/toplevelwindows.h"

namespace {

struct NullWindow : platform::AppWindow {
    void setTitle(std::string_view) override {}
    std::string title() const override { return {}; }
    void setTopmost(bool) override {}
    bool isTopmost() const override { return false; }
    void invalidate() override {}
    void setEnabled(bool) override {}
    bool isEnabled() const override { return true; }
    platform::SystemMenu& systemMenu() override { return menu; }
    void showMinimizedNoActivate() override {}
    void beginMove() override {}
    platform::SystemMenu menu;
};
struct NullDialogs : platform::DialogHost {
    int runModal(const platform::DialogTemplate&, platform::DialogBehaviour&) override { return 0; }
};
struct NullPorts : platform::SerialPorts {
    int openComm(int, std::size_t, std::size_t) override { return kNoPort; }
    void closeComm(int) override {}
    void flushComm(int, Queue) override {}
    bool setCommState(int, const std::string&) override { return false; }
    int writeComm(int, const char*, std::size_t) override { return -1; }
    int readComm(int, char*, std::size_t) override { return 0; }
    bool waitForInput(int, int) override { return false; }
    bool carrierDetect(int) override { return false; }
};
struct NullWindows : platform::TopLevelWindows {
    bool findWindow(const std::string&) override { return false; }
    std::vector<std::string> titles() override { return {}; }
    bool available() const override { return false; }
};
struct NullHosts : platform::HostLookup {
    std::string localHostName() override { return {}; }
    int startLookup(const std::string&, unsigned) override { return 1; }
    void cancel(int) override {}
    void cancelAll() override {}
    platform::HostEntry takeReply(int) override { return {}; }
};

struct Bench {
    Bench() {
        char pattern[] = "/tmp/kronodex-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("TZ", "UTC", 1);
        std::filesystem::current_path(root);
    }
    ~Bench() { std::filesystem::remove_all(root); }
    std::filesystem::path root;
    platform::SimulatedClock clock{1800000000};
    platform::VirtualScheduler scheduler{clock};
    NullWindow window;
    platform::ScriptedMessageBoxes boxes;
    NullDialogs dialogs;
    NullPorts ports;
    NullWindows windows;
    NullHosts hosts;
    meter::Meter meter{{clock, scheduler, window, boxes, dialogs, ports, windows, hosts, 1, false}};
};

void BM_AdvanceCounters(benchmark::State& state) {
    Bench b;
    b.meter.settings.Backup = 0;
    b.meter.counters.monthlyBalance = {30000, 0, 0};
    for (auto _ : state) {
        meter::AdvanceCounters(b.meter, 15, b.clock.now());
        benchmark::DoNotOptimize(b.meter.counters);
    }
}
BENCHMARK(BM_AdvanceCounters);

// Every call carries a minute that is a multiple of Backup: each one writes the
// backup (BackupTime and nine counter keys, each an atomic, synced rewrite).
void BM_AdvanceCountersWithBackup(benchmark::State& state) {
    Bench b;
    b.meter.settings.Backup = 1;
    b.meter.counters.monthlyBalance = {30000, 0, 0};
    for (auto _ : state) {
        meter::AdvanceCounters(b.meter, 60, b.clock.now());
    }
}
BENCHMARK(BM_AdvanceCountersWithBackup)->Unit(benchmark::kMillisecond);

void BM_LogSessionEvent(benchmark::State& state) {
    Bench b;
    bool logOn = true;
    for (auto _ : state) {
        meter::LogSessionEvent(b.meter, b.clock.now(), logOn);
        logOn = !logOn;
    }
}
BENCHMARK(BM_LogSessionEvent)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
