// Cost of the meter's per-tick work: one AdvanceCounters, one with the periodic
// backup it triggers, and one log entry. Runs in a private temporary folder.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>

#include "meter/engine/assemblemeter.h"
#include "meter/engine/meter.h"
#include "meter/engine/sessionclock.h"
#include "meter/engine/sessionlog.h"
#include "platform/simulated/recordingappwindow.h"
#include "platform/simulated/recordingdialoghost.h"
#include "platform/simulated/scriptedhostlookup.h"
#include "platform/simulated/scriptedmessageboxes.h"
#include "platform/simulated/scriptedserialports.h"
#include "platform/simulated/virtualscheduler.h"
#include "platform/simulated/windowlist.h"
#include "tests/support/modeledit.h"

namespace {

// The library may call a benchmark function several times while it settles the iteration count,
// and each call builds a new Bench, so every run starts with a fresh folder and meter. The
// environment and working directory changed here belong to the whole process, so two must not be
// alive at once.
struct Bench {
    static std::filesystem::path MakeRoot() {
        char pattern[] = "/tmp/kronodex-bench-XXXXXX";
        // mkdtemp fills in the X's in place, hence the writable array. The template is absolute,
        // so it works even while the working directory is the folder an earlier Bench removed.
        const std::filesystem::path made = ::mkdtemp(pattern);
        ::setenv("XDG_CONFIG_HOME", (made / "config").c_str(), 1);
        ::setenv("TZ", "UTC", 1);
        std::filesystem::current_path(made);
        return made;
    }
    meter::MeterServices Services() {
        meter::MeterServices s{clock, scheduler, window, boxes, dialogs,
                               ports, windows,   hosts,  1,     false};
        s.sessionLog = (root / "Kronodex.DAT").string();
        return s;
    }
    ~Bench() { std::filesystem::remove_all(root); }
    // Must stay ahead of assembled: MakeRoot sets the configuration folder, time zone and working
    // directory before the meter is built, and Services() reads root. Likewise clock precedes the
    // members built from it.
    std::filesystem::path root = MakeRoot();
    // 1800000000 is exactly 500000 hours, so in UTC the clock stands at minute 0; the benchmark
    // loops do not move it.
    platform::SimulatedClock clock{1800000000};
    platform::VirtualScheduler scheduler{clock};
    platform::RecordingAppWindow window;
    platform::ScriptedMessageBoxes boxes;
    platform::RecordingDialogHost dialogs;
    platform::ScriptedSerialPorts ports{clock, [this](std::uint32_t ms) { clock.advanceMs(ms); }};
    platform::WindowList windows;
    platform::ScriptedHostLookup hosts{clock};
    meter::AssembledMeter assembled = meter::AssembleMeter({Services(), {}, {}});
    meter::Meter& meter = *assembled.meter;
};

void BM_AdvanceCounters(benchmark::State& state) {
    Bench b;
    // Zero keeps the periodic backup out of this timing.
    metertest::Edit(b.meter).settings().Backup = 0;
    metertest::Edit(b.meter).counters().monthlyBalance = {30000, 0, 0};
    for (auto _ : state) {
        b.meter.sessionClock().AdvanceCounters(15, b.clock.now());
        benchmark::DoNotOptimize(b.meter.model().counters());
    }
}
BENCHMARK(BM_AdvanceCounters);

// Every call carries a minute that is a multiple of Backup: each one writes the
// backup (BackupTime and nine counter keys, each an atomic, synced rewrite).
void BM_AdvanceCountersWithBackup(benchmark::State& state) {
    Bench b;
    metertest::Edit(b.meter).settings().Backup = 1;
    metertest::Edit(b.meter).counters().monthlyBalance = {30000, 0, 0};
    for (auto _ : state) {
        b.meter.sessionClock().AdvanceCounters(60, b.clock.now());
    }
}
BENCHMARK(BM_AdvanceCountersWithBackup)->Unit(benchmark::kMillisecond);

void BM_LogSessionEvent(benchmark::State& state) {
    Bench b;
    bool logOn = true;
    for (auto _ : state) {
        meter::LogSessionEvent(b.meter.model(), b.clock.now(), logOn);
        // Log-on and log-off entries alternate, so the reported time is the mean of the two kinds.
        logOn = !logOn;
    }
}
BENCHMARK(BM_LogSessionEvent)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
