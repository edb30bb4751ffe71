// Reading and reporting a log of 100,000 sessions (about 9 MB), as
// `kronodex report` does after years of use: streamed through the report's
// builder, as the command reads it. The whole command over a 2.28-million-session
// log is timed by report_bench.sh.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "meter/engine/sessionlog.h"
#include "meter/history/report.h"

namespace {

constexpr int kSessions = 100000;

// Sessions of 5 to 95 minutes, a few a day, written by the engine's own writer.
const std::string& hundredThousandSessions() {
    static const std::string log = [] {
        ::setenv("TZ", "UTC", 1);
        std::string out;
        platform::CalendarTime t = 1262304000;  // 1 January 2010
        const std::string address = "10.64.12.34";
        for (int i = 0; i < kSessions; ++i) {
            const platform::CalendarTime length = 300 + (std::int64_t{i} * 7919) % 5400;
            out += meter::FormatLogOnEntry(t, i % 2 ? &address : nullptr);
            out += meter::FormatLogOffEntry(t + length, std::to_string(t));
            t += length + 3600 + (std::int64_t{i} * 104729) % 20000;
        }
        return out;
    }();
    return log;
}

history::ReportSettings settingsAtTheEnd(history::LocalTime lastEnd) {
    history::ReportSettings s;
    const history::CivilDate d = history::CivilFromDays(lastEnd / history::kSecondsPerDay);
    s.iYear = static_cast<int>(d.year);
    s.iMonthIndex = d.month - 1;
    s.iDayOfMonth = 1;
    s.rules = {true, true, 23 * 60, 7 * 60, true, 30};
    s.cumulativeSeconds = 3600;
    s.balanceSeconds = 40 * 3600;
    return s;
}

void ReadAndReport(benchmark::State& state) {
    const std::string& log = hundredThousandSessions();
    const history::LocalTime now = history::ReadSessionLog(log).sessions.back().end + 3600;
    for (auto _ : state) {
        history::ReportBuilder builder(settingsAtTheEnd(now), now, 0);
        history::LogParser parser([&builder](const history::LoggedSession& s) { builder.add(s); });
        parser.feed(log);
        benchmark::DoNotOptimize(history::FormatReportJson(builder.finish(parser.finish())));
    }
    state.counters["log_MB"] = static_cast<double>(log.size()) / 1e6;
}
BENCHMARK(ReadAndReport)->Unit(benchmark::kMillisecond);

void ReadOnly(benchmark::State& state) {
    const std::string& log = hundredThousandSessions();
    for (auto _ : state) {
        std::size_t sessions = 0;
        history::LogParser parser([&sessions](const history::LoggedSession&) { ++sessions; });
        parser.feed(log);
        benchmark::DoNotOptimize(parser.finish());
        benchmark::DoNotOptimize(sessions);
    }
}
BENCHMARK(ReadOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
