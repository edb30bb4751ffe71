#include "meter/history/logreader.h"

#include <array>
#include <cstring>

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

// Exactly `count` digits at `text[at]`; -1 when there are not. Every log line
// goes through here, so it stays small enough to be inlined.
inline int number(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
        if (digit > 9) {
            return -1;
        }
        value = value * 10 + static_cast<int>(digit);
    }
    return value;
}

// The three letters as one number, for a comparison without a call.
constexpr std::uint32_t packed(std::string_view name) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 8 |
           static_cast<unsigned char>(name[2]);
}

template <std::size_t N>
int indexOf(const std::array<std::string_view, N>& names, std::string_view name) {
    const std::uint32_t key = packed(name);
    for (std::size_t i = 0; i < N; ++i) {
        if (packed(names[i]) == key) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {  // month 1..12
    constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// "(HH:MM:SS)" with hours of one or more digits.
std::optional<std::int64_t> parseDuration(std::string_view text) {
    if (text.size() < 10 || text.front() != '(' || text.back() != ')') {
        return std::nullopt;
    }
    text = text.substr(1, text.size() - 2);
    // The colon after the hours: the text is "H...H:MM:SS", so it stands six from the end.
    if (text.size() > 14) {  // at most eight digits of hours
        return std::nullopt;
    }
    const std::size_t firstColon = text.size() - 6;
    if (text[firstColon] != ':' || text[firstColon + 3] != ':') {
        return std::nullopt;
    }
    const int hours = number(text, 0, firstColon);
    const int minutes = number(text, firstColon + 1, 2);
    const int seconds = number(text, firstColon + 4, 2);
    if (hours < 0 || minutes < 0 || seconds < 0 || minutes > 59 || seconds > 59) {
        return std::nullopt;
    }
    return std::int64_t{hours} * 3600 + minutes * 60 + seconds;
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

// An address holds no bracket and no entry's arrow: text glued into one is damage.
bool plausibleAddress(std::string_view address) {
    for (std::size_t i = 0; i < address.size(); ++i) {
        const char c = address[i];
        if (c == '<' || c == '>' || (c == '-' && i + 1 < address.size() && address[i + 1] == '>')) {
            return false;
        }
    }
    return true;
}

bool isBlank(std::string_view text) {
    return trimmed(text).empty();
}

std::string_view withoutCarriageReturns(std::string_view text) {
    while (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
    }
    return text;
}

// A line longer than this is no entry, but one may end it: its last part is kept.
constexpr std::size_t kLongestCarry = 8192;
constexpr std::size_t kCarryKept = 4096;
// An address longer than a host name may be is damage.
constexpr std::size_t kLongestAddress = 255;

}  // namespace

std::optional<LocalTime> ParseDateText(std::string_view text) {
    return ParseDateText(text, nullptr);
}

std::optional<LocalTime> ParseDateText(std::string_view text, DateMemo* memo) {
    // "Www Mmm DD HH:MM:SS YYYY"
    if (text.size() != kDateLength || text[3] != ' ' || text[7] != ' ' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':' || text[19] != ' ') {
        return std::nullopt;
    }
    const int hour = number(text, 11, 2);
    const int minute = number(text, 14, 2);
    const int second = number(text, 17, 2);
    if (hour < 0 || minute < 0 || second < 0 || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    const std::int64_t clock = hour * 3600 + minute * 60 + second;
    // Entries come in runs of one day: its date is worked out once.
    if (memo && memo->valid && std::memcmp(text.data(), memo->day, 10) == 0 &&
        std::memcmp(text.data() + 20, memo->year, 4) == 0) {
        return memo->days * kSecondsPerDay + clock;
    }
    const int month = indexOf(kMonths, text.substr(4, 3)) + 1;
    const int day = number(text, 8, 2);
    const int year = number(text, 20, 4);
    if (indexOf(kWeekdays, text.substr(0, 3)) < 0 || month < 1 || day < 1 || year < 1970 ||
        day > daysInMonth(year, month)) {  // 31 April and the like
        return std::nullopt;
    }
    const std::int64_t days = DaysFromCivil(year, month, day);
    if (memo) {
        text.copy(memo->day, 10, 0);
        text.copy(memo->year, 4, 20);
        memo->days = days;
        memo->valid = true;
    }
    return days * kSecondsPerDay + clock;
}

LogParser::LogParser(Sink onSession) : onSession_(std::move(onSession)) {}

void LogParser::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        if (end == std::string_view::npos) {
            carry_.append(piece);
            if (carry_.size() > kLongestCarry) {
                const std::size_t drop = carry_.size() - kCarryKept;
                carryCut_ = carryCut_ || !isBlank(std::string_view(carry_).substr(0, drop));
                carry_.erase(0, drop);
            }
            return;
        }
        if (carry_.empty() && !carryCut_) {
            line(piece, false);
        } else {
            carry_.append(piece);
            line(carry_, carryCut_);
            carry_.clear();
            carryCut_ = false;
        }
        bytes.remove_prefix(end + 1);
    }
}

LogCounts LogParser::finish() {
    if (!carry_.empty() || carryCut_) {
        line(carry_, carryCut_);
        carry_.clear();
        carryCut_ = false;
    }
    if (hasPending_) {
        counts_.openLogOn = pending_.start;
    }
    return counts_;
}

void LogParser::line(std::string_view text, bool cutInFront) {
    text = withoutCarriageReturns(text);
    if (!cutInFront) {
        if (isBlank(text)) {
            return;
        }
        if (entry(text)) {
            return;
        }
    }
    // An entry glued to the end of something else: a line cut short (a full disk,
    // an edit saved without its last line end) with the next entry written after it.
    for (std::size_t at = text.find("LOGO", 1); at != std::string_view::npos;
         at = text.find("LOGO", at + 1)) {
        if (entry(text.substr(at))) {
            if (cutInFront || !isBlank(text.substr(0, at))) {
                ++counts_.skippedLines;
            }
            return;
        }
    }
    ++counts_.skippedLines;
}

bool LogParser::entry(std::string_view text) {
    // Both markers are ten bytes long.
    if (text.size() < kLogOn.size()) {
        return false;
    }
    const bool logOn = std::memcmp(text.data(), kLogOn.data(), kLogOn.size()) == 0;
    if (!logOn && std::memcmp(text.data(), kLogOff.data(), kLogOff.size()) != 0) {
        return false;
    }
    text.remove_prefix(kLogOn.size());
    if (text.size() < kDateLength) {
        return false;
    }
    const auto when = ParseDateText(text.substr(0, kDateLength), &dates_);
    if (!when) {
        return false;
    }
    const std::string_view tail = trimmed(text.substr(kDateLength));
    if (logOn) {
        if (tail.empty()) {
            logOnAt(*when, {});
            return true;
        }
        if (tail.size() < 3 || tail.size() > kLongestAddress + 2 || tail.front() != '<' ||
            tail.back() != '>') {
            return false;
        }
        const std::string_view address = tail.substr(1, tail.size() - 2);
        if (!plausibleAddress(address)) {
            return false;
        }
        logOnAt(*when, address);
        return true;
    }
    if (tail == "(Invalid LogOn!)") {
        logOffAt(*when, std::nullopt);
        return true;
    }
    const auto duration = parseDuration(tail);
    if (!duration || *duration > kLongestSession) {
        return false;
    }
    logOffAt(*when, duration);
    return true;
}

void LogParser::logOnAt(LocalTime when, std::string_view address) {
    if (hasPending_) {
        ++counts_.unclosedLogOns;
    }
    hasPending_ = true;
    pending_.start = when;
    pending_.end = when;
    pending_.seconds = 0;
    pending_.address.assign(address);
    pending_.invalidLogOn = false;
}

void LogParser::logOffAt(LocalTime when, std::optional<std::int64_t> duration) {
    if (!hasPending_ || (!duration && pending_.start > when)) {
        ++counts_.unmatchedLogOffs;
        hasPending_ = false;
        return;
    }
    hasPending_ = false;
    if (duration) {
        pending_.seconds = *duration;
        pending_.start = when - *duration;
    } else {
        // No duration: measured from the LOGON entry.
        pending_.invalidLogOn = true;
        pending_.seconds = when - pending_.start;
    }
    pending_.end = when;
    onSession_(pending_);
}

LogReading ReadSessionLog(std::string_view bytes) {
    LogReading out;
    LogParser parser([&out](const LoggedSession& s) { out.sessions.push_back(s); });
    parser.feed(bytes);
    static_cast<LogCounts&>(out) = parser.finish();
    return out;
}

}  // namespace history
