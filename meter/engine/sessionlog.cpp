#include "meter/engine/sessionlog.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "meter/engine/meter.h"
#include "meter/engine/settingsfile.h"
#include "platform/profile.h"

namespace meter {

namespace {

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// On disk every line feed becomes CR LF, as text-mode output on the original
// platform wrote it; earlier logs hold these bytes and the log viewer reads them.
std::string ToDiskText(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == '\n') {
            out.push_back('\r');
        }
        out.push_back(c);
    }
    return out;
}

// The entry's line ends with "\r\n" before the disk translation: its final
// newline becomes a carriage return followed by a newline.
std::string EndLine(std::string line) {
    if (!line.empty() && line.back() == '\n') {
        line.back() = '\r';
    }
    line.push_back('\n');
    return line;
}

bool ParseLogOnTime(const std::string& text, platform::CalendarTime& start) {
    if (text.size() <= 2) {
        return false;
    }
    platform::CalendarTime value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || value > (INT64_MAX - 9) / 10) {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    start = value;
    return true;
}

void AppendToLog(int fd, const std::string& bytes) {
    // One write with O_APPEND: an entry is never torn or interleaved with
    // another writer's, and a crash leaves the entry whole or absent.
    ssize_t n;
    do {
        n = ::write(fd, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string FormatDateText(platform::CalendarTime t) {
    std::tm local{};
    if (!platform::toLocalTime(t, local)) {
        return "??? ??? ?? ??:??:?? ????";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %.2d %.2d:%.2d:%.2d %d", kWeekdays[local.tm_wday % 7],
                  kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec, local.tm_year + 1900);
    return text;
}

std::string FormatLogOnEntry(platform::CalendarTime when, const std::string* ipText) {
    const std::string tail = ipText ? "  <" + *ipText + ">\n" : "\n";
    return ToDiskText("LOGON  -> " + EndLine(FormatDateText(when) + tail));
}

std::string FormatLogOffEntry(platform::CalendarTime when, const std::string& logOnTime) {
    platform::CalendarTime start = 0;
    std::string tail;
    if (ParseLogOnTime(logOnTime, start) && start <= when) {
        const std::int64_t duration = when - start;
        char text[96];
        std::snprintf(text, sizeof text, "      (%.2lld:%.2lld:%.2lld)\n\n",
                      static_cast<long long>(duration / 3600),
                      static_cast<long long>((duration / 60) % 60),
                      static_cast<long long>(duration % 60));
        tail = text;
    } else {
        tail = "  (Invalid LogOn!)\n\n";
    }
    return ToDiskText("LOGOFF -> " + EndLine(FormatDateText(when) + tail));
}

bool LogSessionEvent(Meter& meter, platform::CalendarTime when, bool isLogOn) {
    // Opened first: a log that cannot be opened leaves no trace of the event.
    const int fd = ::open(kLogFile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        meter.ShowMessage("Message from Kronodex\xC2\xA9",
                          "Cannot open data log file!\nEntries won't be logged. :-(");
        return false;
    }

    std::string entry;
    if (isLogOn) {
        WriteProfileLong("LastLogON", "Time", when);
        WriteProfileLong("LastLogON", "BackupTime", when);
        meter.counters.presentSession = {};
        entry = FormatLogOnEntry(when, meter.settings.SeekAddress == 1 ? &meter.ipText : nullptr);
    } else {
        const std::string logOnTime =
            platform::GetPrivateProfileString("LastLogON", "Time", "0", 12, kSettingsFile);
        entry = FormatLogOffEntry(when, logOnTime);
        WriteProfileInt16("LastLogON", "BackupTime", 0);
    }
    AppendToLog(fd, entry);
    return true;
}

}  // namespace meter
