// The meter's saves of its settings file while an editor saves the same file by
// rename every 2.5 ms: the time of one save (a periodic backup's group of keys)
// and whether anything is lost. Each side counts its saves in a key of its own,
// read from the file and written back one higher, so a lost save leaves a count
// short.
//
// The editor is either careful, saving the way the meter does, or plain: it reads
// the file, changes its line and renames its copy over the file without looking
// whether the file changed meanwhile. A plain editor loses the meter's saves
// itself ("lost_saves"); the meter must never lose an edit ("lost_edits").
//
// Usage: bench_settings_editor (a temporary folder stands in for the settings
// folder; nothing in the home folder is touched).
#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/profile.h"

namespace {

constexpr const char* kFile = "Kronodex.ini";

std::filesystem::path settingsFolder() {
    static const std::filesystem::path folder = [] {
        char pattern[] = "/tmp/kronodex-bench-XXXXXX";
        const std::filesystem::path root = ::mkdtemp(pattern);
        ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        std::filesystem::create_directories(root / "kronodex");
        return root / "kronodex";
    }();
    return folder;
}

int count(const char* section, const char* key) {
    return platform::GetPrivateProfileInt(section, key, 0, kFile);
}

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A plain editor's save: its count one higher in what it read, the copy renamed
// over the file.
void plainSave(const std::filesystem::path& path) {
    platform::ProfileText text(readAll(path));
    const auto edits = platform::parseProfileNumber(text.value("Hand", "edits").value_or("0"));
    text.set("Hand", "edits", std::to_string(edits + 1));
    const auto copy = path.string() + "~";
    std::ofstream(copy, std::ios::binary) << text.content();
    std::rename(copy.c_str(), path.c_str());
}

// Runs the editor in a child process until the other end of `stop` is closed; it
// then writes the number of edits it made to `result`.
pid_t startEditor(bool careful, const int (&stop)[2], int result) {
    const pid_t pid = ::fork();
    if (pid != 0) {
        return pid;
    }
    ::close(stop[1]);
    const auto path = platform::profilePath(kFile);
    int edits = 0;
    pollfd wait{stop[0], POLLIN, 0};
    while (::poll(&wait, 1, 0) == 0) {
        if (careful) {
            const auto next = std::to_string(count("Hand", "edits") + 1);
            edits += platform::WritePrivateProfileString("Hand", "edits", next.c_str(), kFile);
        } else {
            plainSave(path);
            ++edits;
        }
        ::usleep(2500);
    }
    const std::string made = std::to_string(edits);
    ::_exit(::write(result, made.data(), made.size()) < 0 ? 1 : 0);
}

// A periodic backup's group, with the meter's own count.
bool backup(int n) {
    const auto value = std::to_string(n % 60);
    platform::ProfileBatch batch(kFile);
    batch.write("LastLogON", "BackupTime", std::to_string(1760000000 + n).c_str());
    for (const char* key :
         {"nHours", "nMinutes", "nSeconds", "nOrgHours", "nOrgMinutes", "nOrgSeconds"}) {
        batch.write("CumulTime", key, value.c_str());
    }
    for (const char* key : {"nLeftHours", "nLeftMinutes", "nLeftSeconds"}) {
        batch.write("LeftTime", key, value.c_str());
    }
    batch.write("Meter", "saves", std::to_string(count("Meter", "saves") + 1).c_str());
    return batch.commit();
}

// range(0): 0 no editor, 1 a plain editor, 2 a careful one. A save every
// millisecond.
void SaveWhileEditing(benchmark::State& state) {
    const auto path = settingsFolder() / kFile;
    std::filesystem::remove(path);
    std::ofstream(path) << "[Status]\nTrigger=<None>\nSeekAddress=0\nCarrierDetect=0\n"
                           "[Service]\niMonthIndex=11\niDayOfMonth=1\niYear=2026\n";
    int stop[2];
    int result[2];
    if (::pipe(stop) != 0 || ::pipe(result) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    const bool editing = state.range(0) != 0;
    const pid_t editor = editing ? startEditor(state.range(0) == 2, stop, result[1]) : -1;
    int saves = 0;
    int failed = 0;  // given up after its tries, and said so
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (backup(saves)) {
            ++saves;
        } else {
            ++failed;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        ::usleep(1000);
    }
    ::close(stop[1]);
    int edits = 0;
    if (editing) {
        char made[32] = {};
        if (::read(result[0], made, sizeof made - 1) > 0) {
            edits = std::atoi(made);
        }
        ::waitpid(editor, nullptr, 0);
    }
    ::close(stop[0]);
    ::close(result[0]);
    ::close(result[1]);
    state.counters["edits"] = edits;
    state.counters["lost_edits"] = edits - count("Hand", "edits");
    state.counters["saves"] = saves;
    state.counters["lost_saves"] = saves - count("Meter", "saves");
    state.counters["failed_saves"] = failed;
}
BENCHMARK(SaveWhileEditing)
    ->ArgName("editor")
    ->DenseRange(0, 2)
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(settingsFolder().parent_path());
    return 0;
}
