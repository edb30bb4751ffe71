/*
 * Turns one set of figures into the plain line, the JSON object and the tooltip of a status bar,
 * and carries the figures between processes as key=value text. StatusFileText writes the keys that
 * ParseStatusFile looks for, so a key renamed in one must be renamed in the other. The live mark
 * is not written: the parser sets it, since the text comes from a running meter. Line, JSON text
 * and tooltip share the same helpers for session and balance, so they agree.
 */
#include "meter/report/statusline.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "meter/history/report.h"

namespace meter {

namespace {

// "balance 41:02:10" or "debit 00:05:00" ("Balance", "Debit" to begin a line).
std::string balanceText(const StatusFigures& f, bool lineStart = false) {
    // The debit flag picks the word, not the sign of the balance. In debit the sign is dropped
    // because the word already tells it: -300 seconds reads "debit 00:05:00".
    const std::string word =
        f.debit ? (lineStart ? "Debit " : "debit ") : (lineStart ? "Balance " : "balance ");
    return word +
           history::FormatDuration(f.debit ? std::llabs(f.balanceSeconds) : f.balanceSeconds);
}

std::string sessionText(const StatusFigures& f) {
    return f.connected ? "Session " + history::FormatDuration(f.sessionSeconds)
                       : std::string("Not Active");
}

constexpr const char* kSavedNote = "saved figures: no meter is running";

// The texts here are ASCII and UTF-8: only quotes, backslashes and control
// characters need escaping.
std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string tooltip(const StatusFigures& f) {
    std::string text = "Kronodex\xC2\xA9: " + sessionText(f) + "\nToday " +
                       history::FormatDuration(f.dailySeconds) + "\nUsed " +
                       history::FormatDuration(f.usedSeconds) + " of " +
                       history::FormatDuration(f.allowanceSeconds) + " (" +
                       std::to_string(StatusPercentage(f)) + " %)\n" + balanceText(f, true);
    // The line breaks in this text are real ones; jsonString escapes them, which keeps the JSON
    // object on one line.
    return f.live ? text : text + "\n(" + kSavedNote + ")";
}

// Gives 0 for empty, non-numeric or overflowing text, since from_chars then leaves the value
// untouched. Digits before other characters still count: "12x" gives 12.
long long numberOf(std::string_view text) {
    long long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

std::string StatusClass(const StatusFigures& f) {
    // Debit is tested before the threshold, as a balance below 0 would also pass for "low".
    if (f.debit) {
        return "debit";
    }
    // The threshold itself is not low: with 60 minutes, 3599 seconds is and 3600 is not. Widening
    // before the multiplication keeps it from overflowing int.
    if (f.lowBalanceMinutes > 0 && f.balanceSeconds < std::int64_t{f.lowBalanceMinutes} * 60) {
        return "low";
    }
    return f.connected ? "active" : "idle";
}

int StatusPercentage(const StatusFigures& f) {
    if (f.debit) {
        return 100;
    }
    // Guards the division below against an allowance of 0.
    if (f.allowanceSeconds <= 0) {
        return 0;
    }
    // Adding half the allowance rounds to the nearest percent: of 126000 seconds, 629 used give 0
    // and 630 give 1. The clamp holds use beyond the allowance at 100.
    const std::int64_t share = (f.usedSeconds * 100 + f.allowanceSeconds / 2) / f.allowanceSeconds;
    return static_cast<int>(std::clamp<std::int64_t>(share, 0, 100));
}

std::string FormatStatusLine(const StatusFigures& f) {
    const std::string line = sessionText(f) + ", " + balanceText(f);
    return f.live ? line : line + " (" + kSavedNote + ")";
}

std::string FormatStatusJson(const StatusFigures& f) {
    const std::string cls = StatusClass(f);
    const std::string text = sessionText(f) + ", " + balanceText(f) + (f.live ? "" : " (saved)");
    return "{\"text\": " + jsonString(text) + ", \"alt\": " + jsonString(cls) +
           ", \"tooltip\": " + jsonString(tooltip(f)) + ", \"class\": " + jsonString(cls) +
           ", \"percentage\": " + std::to_string(StatusPercentage(f)) + "}";
}

std::string StatusFileText(const StatusFigures& f, long pid) {
    const auto line = [](const char* key, long long value) {
        return std::string(key) + "=" + std::to_string(value) + "\n";
    };
    // The two flags are written as 1 or 0, and the parser takes any other number than 0 as set.
    return line("pid", pid) + line("connected", f.connected) + line("session", f.sessionSeconds) +
           line("daily", f.dailySeconds) + line("used", f.usedSeconds) +
           line("balance", f.balanceSeconds) + line("debit", f.debit) +
           line("allowance", f.allowanceSeconds) + line("low", f.lowBalanceMinutes);
}

std::optional<StatusFile> ParseStatusFile(std::string_view text) {
    StatusFile file;
    file.figures.live = true;
    StatusFigures& f = file.figures;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        // A last line without a newline has its end at the size of the text, so the step past the
        // newline is capped: for "pid=42" it removes 6 characters, not 7, and the loop ends.
        text.remove_prefix(std::min(end + 1, text.size()));
        const std::size_t equals = line.find('=');
        if (equals == line.npos) {
            continue;
        }
        const std::string_view key = line.substr(0, equals);
        const long long value = numberOf(line.substr(equals + 1));
        if (key == "pid") {
            file.pid = static_cast<long>(value);
        } else if (key == "connected") {
            f.connected = value != 0;
        } else if (key == "session") {
            f.sessionSeconds = value;
        } else if (key == "daily") {
            f.dailySeconds = value;
        } else if (key == "used") {
            f.usedSeconds = value;
        } else if (key == "balance") {
            f.balanceSeconds = value;
        } else if (key == "debit") {
            f.debit = value != 0;
        } else if (key == "allowance") {
            f.allowanceSeconds = value;
        } else if (key == "low") {
            f.lowBalanceMinutes = static_cast<int>(value);
        }
    }
    // A process id that is absent or unreadable stays or becomes 0 and rejects the whole text,
    // while other absent keys just keep their defaults. Of a repeated key the last value counts.
    if (file.pid <= 0) {
        return std::nullopt;
    }
    return file;
}

}  // namespace meter
