#include "meter/history/logreader.h"

#include <array>

namespace history {

namespace {

constexpr std::string_view kLogOn = "LOGON  -> ";
constexpr std::string_view kLogOff = "LOGOFF -> ";
constexpr std::size_t kDateLength = 24;
// Longer than any real session; a larger duration is a damaged line.
constexpr std::int64_t kLongestSession = 366 * kSecondsPerDay;

constexpr std::array<std::string_view, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed",
                                                       "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Exactly `count` digits at `text[at]`.
std::optional<int> number(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

template <std::size_t N>
int indexOf(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// "(HH:MM:SS)" with hours of one or more digits.
std::optional<std::int64_t> parseDuration(std::string_view text) {
    if (text.size() < 10 || text.front() != '(' || text.back() != ')') {
        return std::nullopt;
    }
    text = text.substr(1, text.size() - 2);
    const std::size_t firstColon = text.find(':');
    if (firstColon == std::string_view::npos || firstColon == 0 || firstColon > 8 ||
        text.size() != firstColon + 6 || text[firstColon + 3] != ':') {
        return std::nullopt;
    }
    const auto hours = number(text, 0, firstColon);
    const auto minutes = number(text, firstColon + 1, 2);
    const auto seconds = number(text, firstColon + 4, 2);
    if (!hours || !minutes || !seconds || *minutes > 59 || *seconds > 59) {
        return std::nullopt;
    }
    return std::int64_t{*hours} * 3600 + *minutes * 60 + *seconds;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

class Reader {
public:
    explicit Reader(LogReading& out) : out_(out) {}

    void line(std::string_view text) {
        while (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
        if (trimmed(text).empty()) {
            return;
        }
        const bool logOn = text.starts_with(kLogOn);
        if (!logOn && !text.starts_with(kLogOff)) {
            ++out_.skippedLines;
            return;
        }
        text.remove_prefix(kLogOn.size());
        const auto when =
            text.size() >= kDateLength ? ParseDateText(text.substr(0, kDateLength)) : std::nullopt;
        if (!when) {
            ++out_.skippedLines;
            return;
        }
        const std::string_view tail = trimmed(text.substr(kDateLength));
        if (logOn) {
            logOnAt(*when, tail);
        } else {
            logOffAt(*when, tail);
        }
    }

    void finish() {
        if (pending_) {
            out_.openLogOn = pending_->start;
        }
    }

private:
    void logOnAt(LocalTime when, std::string_view tail) {
        std::string address;
        if (!tail.empty()) {
            if (tail.size() < 3 || tail.front() != '<' || tail.back() != '>') {
                ++out_.skippedLines;
                return;
            }
            address = std::string(tail.substr(1, tail.size() - 2));
        }
        if (pending_) {
            ++out_.unclosedLogOns;
        }
        pending_ = LoggedSession{when, when, 0, std::move(address), false};
    }

    void logOffAt(LocalTime when, std::string_view tail) {
        LoggedSession session;
        if (tail == "(Invalid LogOn!)") {
            if (!pending_ || pending_->start > when) {
                ++out_.unmatchedLogOffs;
                pending_.reset();
                return;
            }
            session = *pending_;
            session.invalidLogOn = true;
            session.seconds = when - session.start;
        } else {
            const auto duration = parseDuration(tail);
            if (!duration || *duration > kLongestSession) {
                ++out_.skippedLines;
                return;
            }
            if (!pending_) {
                ++out_.unmatchedLogOffs;
                return;
            }
            session = *pending_;
            session.seconds = *duration;
            session.start = when - *duration;
        }
        session.end = when;
        out_.sessions.push_back(std::move(session));
        pending_.reset();
    }

    LogReading& out_;
    std::optional<LoggedSession> pending_;
};

}  // namespace

std::optional<LocalTime> ParseDateText(std::string_view text) {
    // "Www Mmm DD HH:MM:SS YYYY"
    if (text.size() != kDateLength || text[3] != ' ' || text[7] != ' ' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':' || text[19] != ' ') {
        return std::nullopt;
    }
    const int month = indexOf(kMonths, text.substr(4, 3));
    const auto day = number(text, 8, 2);
    const auto hour = number(text, 11, 2);
    const auto minute = number(text, 14, 2);
    const auto second = number(text, 17, 2);
    const auto year = number(text, 20, 4);
    if (indexOf(kWeekdays, text.substr(0, 3)) < 0 || month < 0 || !day || !hour || !minute ||
        !second || !year || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60 ||
        *year < 1970) {
        return std::nullopt;
    }
    const std::int64_t days = DaysFromCivil(*year, month + 1, *day);
    if (CivilFromDays(days).day != *day) {
        return std::nullopt;  // 31 April and the like
    }
    return days * kSecondsPerDay + *hour * 3600 + *minute * 60 + *second;
}

LogReading ReadSessionLog(std::string_view bytes) {
    LogReading out;
    Reader reader(out);
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        reader.line(bytes.substr(0, end));
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    }
    reader.finish();
    return out;
}

}  // namespace history
