// How long the modem probe takes on real pseudo-terminal modems: one that
// answers at once, and a search over four ports that never answer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "meter/engine/modemprobe.h"
#include "platform/posix/posixserialports.h"
#include "tools/testmodem/testmodemprocess.h"

namespace {

// A lock directory of the benchmark's own, removed at the end.
struct LockDir {
    // mkdtemp writes the final name into pattern, so it has to be a writable array. If it fails,
    // path stays empty.
    LockDir() {
        char pattern[] = "/tmp/kronodex-bench-XXXXXX";
        if (::mkdtemp(pattern)) {
            path = pattern;
        }
    }
    // The error_code overload keeps a failed removal from throwing out of a destructor; an empty
    // path removes nothing.
    ~LockDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

struct Rig {
    // Starts one modem process per argument list and puts its terminal at the same index in
    // devices, so at most four lists fit. Indexes without a modem keep an empty device name.
    explicit Rig(const std::vector<std::vector<std::string>>& modemArgs) {
        PosixSerialPorts::Devices devices{"", "", "", ""};
        for (std::size_t i = 0; i < modemArgs.size(); ++i) {
            modems.push_back(std::make_unique<TestModemProcess>(modemArgs[i]));
            devices[i] = modems.back()->slavePath();
            // One modem that fails to start leaves ok false for good; the benchmarks check it
            // before they probe.
            ok = ok && modems.back()->started();
        }
        ports = std::make_unique<PosixSerialPorts>(devices, lockDir.path);
    }
    using PosixSerialPorts = platform::PosixSerialPorts;
    // Members are destroyed in reverse order: ports goes first, then the modem processes, and the
    // lock directory is removed last.
    LockDir lockDir;
    std::vector<std::unique_ptr<TestModemProcess>> modems;
    std::unique_ptr<PosixSerialPorts> ports;
    platform::SystemClock clock;
    bool ok = true;
};

void ProbeModemAnsweringAtOnce(benchmark::State& state) {
    Rig rig(std::vector<std::vector<std::string>>(1));  // one modem answering OK
    if (!rig.ok) {
        state.SkipWithError("testmodem did not start");
        return;
    }
    for (auto _ : state) {
        if (meter::ProbeModemPort(*rig.ports, rig.clock, 1) != 0) {
            state.SkipWithError("the modem was not found");
            return;
        }
    }
}
// Wall time is what counts here, since waiting for a modem uses hardly any CPU time of this
// process.
BENCHMARK(ProbeModemAnsweringAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

void SearchFourPortsModemOnCom1(benchmark::State& state) {
    Rig rig({{"--echo"}, {"--answer=none"}, {"--answer=none"}, {"--answer=none"}});
    const meter::PortStatus status{0, 1, 2, 3};
    for (auto _ : state) {
        // The modem at index 0 is the one not told to stay silent, so any result but 1 is an
        // error.
        if (!rig.ok || meter::SearchModem(*rig.ports, rig.clock, status) != 1) {
            state.SkipWithError("the modem was not found");
            return;
        }
    }
}
BENCHMARK(SearchFourPortsModemOnCom1)->Unit(benchmark::kMillisecond)->UseRealTime();

void SearchFourSilentPorts(benchmark::State& state) {
    Rig rig({{"--answer=none"}, {"--answer=none"}, {"--echo", "--answer=none"}, {"--answer=none"}});
    const meter::PortStatus status{0, 1, 2, 3};
    for (auto _ : state) {
        if (!rig.ok ||
            meter::SearchModem(*rig.ports, rig.clock, status) != meter::kNoModemAnswered) {
            state.SkipWithError("a silent port answered");
            return;
        }
    }
}
// The count is fixed at three because a search in which no port answers is spent waiting, and the
// library would otherwise choose the number of runs itself.
BENCHMARK(SearchFourSilentPorts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
