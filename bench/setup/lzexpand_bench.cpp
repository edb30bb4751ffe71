// Expansion of one 4 MiB SZDD file made by mscompress: CopyLZFile of our
// LZExpand.DLL against a whole msexpand process (Debian's independent expander) on
// the same file. Runs in a private folder under /tmp, removed at the end.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "setup/lzlib/lzexpand.h"

// POSIX leaves this declaration to the program; run() hands it on so that the child gets this
// process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSize = 4 * 1024 * 1024;

// Half text-like, half noise, in 4 KiB runs: roughly the mix of a program file.
std::string sampleBytes() {
    // A fixed seed gives the same noise, and so the same sample, on every run.
    std::mt19937 random(1995);
    std::string bytes;
    bytes.reserve(kSize);
    const std::string line = "Internet Tickwise connection log entry 000000\r\n";
    while (bytes.size() < kSize) {
        // The line is 47 bytes, so 87 whole copies (4089 bytes) fit in a run; with the 4096 bytes
        // of noise a round adds 8185.
        for (std::size_t i = 0; i < 4096 / line.size(); ++i) {
            bytes += line;
        }
        for (int i = 0; i < 4096; ++i) {
            bytes += static_cast<char>(random() & 0xFF);
        }
    }
    // 513 rounds make 4198905 bytes, so the last 4601 are cut to reach exactly kSize.
    bytes.resize(kSize);
    return bytes;
}

// Runs program, looked up on PATH, with input as its standard input and output as its standard
// output. True means that it started, ended normally and returned 0.
bool run(const char* program, const fs::path& input, const fs::path& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    char* argv[] = {const_cast<char*>(program), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // waitpid is reached only after a successful spawn, when pid names a real child.
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The folder, the sample and its compressed form, made once.
struct Sample {
    fs::path dir;
    fs::path compressed;

    // compressed stays empty unless mscompress exits with 0.
    Sample() {
        char pattern[] = "/tmp/kronodex-bench-XXXXXX";
        dir = ::mkdtemp(pattern);
        {
            // The inner block closes the stream, so the whole sample is on disk before mscompress
            // reads it.
            std::ofstream out(dir / "sample.bin", std::ios::binary);
            out << sampleBytes();
        }
        const std::string command = "mscompress '" + (dir / "sample.bin").string() + "'";
        if (std::system(command.c_str()) == 0) {
            compressed = dir / "sample.bin_";
        }
    }
    ~Sample() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Built on the first call, which both benchmarks make before their timed loops, and destroyed at
// program exit, when the folder goes.
Sample& sample() {
    static Sample s;
    return s;
}

void BM_CopyLZFile(benchmark::State& state) {
    const Sample& s = sample();
    const fs::path target = s.dir / "ours.bin";
    for (auto _ : state) {
        // Opening and closing are timed too, as they are part of what the msexpand process does
        // for each file.
        const int in = LZOpenFile(s.compressed.c_str(), nullptr, OF_READ);
        const int out = LZOpenFile(target.c_str(), nullptr, OF_CREATE);
        const long written = CopyLZFile(in, out);
        // Both handles are closed before the result is checked, so leaving the loop on an error
        // leaks neither.
        LZClose(in);
        LZClose(out);
        if (written != static_cast<long>(kSize)) {
            state.SkipWithError("expansion failed");
            break;
        }
    }
    // Throughput counts expanded bytes, 4 MiB per iteration, in both benchmarks, so their rates
    // compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_Msexpand(benchmark::State& state) {
    const Sample& s = sample();
    const fs::path target = s.dir / "msexpand.bin";
    for (auto _ : state) {
        if (!run("msexpand", s.compressed, target)) {
            state.SkipWithError("msexpand failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

BENCHMARK(BM_CopyLZFile)->Unit(benchmark::kMillisecond)->UseRealTime();
// The expansion runs in a child process, whose CPU time is not counted as this one's; wall time
// covers both benchmarks alike.
BENCHMARK(BM_Msexpand)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
