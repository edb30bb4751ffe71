// Writes a session log of N sessions, as the meter writes it, for the whole-process
// benchmark of `kronodex report` (bench/history/report_bench.sh):
//     history_makelog FILE SESSIONS
// Sessions of 1 to 9 minutes a few minutes apart from 1 January 1995 on, so that
// 2.28 million of them (about 220 MB) end before today (the script runs it with
// TZ=UTC). Prints the calendar time of the last LOGOFF.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "meter/engine/sessionlog.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: history_makelog FILE SESSIONS\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    const long sessions = std::strtol(argv[2], nullptr, 10);
    platform::CalendarTime t = 788918400;  // 1 January 1995
    platform::CalendarTime last = t;
    const std::string address = "10.64.12.34";
    for (long i = 0; i < sessions; ++i) {
        const platform::CalendarTime length = 60 + (std::int64_t{i} * 7919) % 480;
        const std::string entries = meter::FormatLogOnEntry(t, i % 2 ? &address : nullptr) +
                                    meter::FormatLogOffEntry(t + length, std::to_string(t));
        std::fwrite(entries.data(), 1, entries.size(), out);
        last = t + length;
        t += length + 60 + (std::int64_t{i} * 104729) % 120;
    }
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(last));
    return 0;
}
