#include "platform/profile.h"

#include "platform/asciitext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// One line of the file: its text without the ending, and the ending itself
// ("\n", "\r\n" or "" for a last line without one).
struct Line {
    std::string_view text;
    std::string_view ending;
};

std::vector<Line> splitLines(std::string_view content) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const auto newline = content.find('\n', start);
        if (newline == std::string_view::npos) {
            lines.push_back({content.substr(start), {}});
            break;
        }
        std::size_t end = newline;
        if (end > start && content[end - 1] == '\r') {
            --end;
        }
        lines.push_back(
            {content.substr(start, end - start), content.substr(end, newline + 1 - end)});
        start = newline + 1;
    }
    return lines;
}

// "[name]" (blanks allowed around and inside) gives the section's name.
bool sectionName(std::string_view line, std::string_view& name) {
    const auto text = trimBlanks(line);
    if (text.empty() || text.front() != '[') {
        return false;
    }
    const auto close = text.find(']');
    if (close == std::string_view::npos) {
        return false;
    }
    name = trimBlanks(text.substr(1, close - 1));
    return true;
}

// "key=value" gives the trimmed key and value; comment lines (";") are not entries.
bool entry(std::string_view line, std::string_view& key, std::string_view& value) {
    const auto text = trimBlanks(line);
    if (text.empty() || text.front() == ';') {
        return false;
    }
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) {
        return false;
    }
    key = trimBlanks(text.substr(0, equals));
    value = trimBlanks(text.substr(equals + 1));
    return true;
}

// Where a key lives: the lines of its section and of its entries.
struct Location {
    long section = -1;          // index of the section line, -1 when absent
    long sectionEnd = -1;       // one past the last line belonging to the section
    long lastContent = -1;      // last non-blank line of the section
    std::vector<long> entries;  // lines holding the key, first one first
};

Location locate(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
    Location where;
    bool inside = false;
    for (long i = 0; i < static_cast<long>(lines.size()); ++i) {
        std::string_view name;
        if (sectionName(lines[i].text, name)) {
            if (inside) {
                where.sectionEnd = i;
                return where;
            }
            if (where.section < 0 && equalsIgnoringCase(name, section)) {
                inside = true;
                where.section = i;
                where.lastContent = i;
            }
            continue;
        }
        if (!inside) {
            continue;
        }
        if (!trimBlanks(lines[i].text).empty()) {
            where.lastContent = i;
        }
        std::string_view k, v;
        if (entry(lines[i].text, k, v) && equalsIgnoringCase(k, key)) {
            where.entries.push_back(i);
        }
    }
    if (inside) {
        where.sectionEnd = static_cast<long>(lines.size());
    }
    return where;
}

// A value never spans lines: line breaks in it would add entries to the file.
std::string singleLine(std::string_view text) {
    std::string value(text);
    std::replace_if(
        value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return value;
}

bool readWhole(const std::filesystem::path& path, std::string& content, bool& exists) {
    content.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        exists = (errno != ENOENT && errno != ENOTDIR);
        return !exists;
    }
    exists = true;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

bool writeAll(int fd, const std::string& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes `content` to a new file beside `path`, syncs it and renames it over
// `path`, then syncs the directory so the rename itself survives a power cut.
bool replaceAtomically(const std::filesystem::path& path, const std::string& content) {
    const auto dir = path.parent_path();
    std::string tmp = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        return false;
    }
    struct stat old {};
    const mode_t mode = (::stat(path.c_str(), &old) == 0) ? (old.st_mode & 07777) : 0600;
    const bool written = ::fchmod(fd, mode) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace

long long parseProfileNumber(std::string_view text) {
    text = trimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        const int digit = c - '0';
        if (value > (LLONG_MAX - digit) / 10) {
            value = LLONG_MAX;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

ProfileText::ProfileText(std::string content) : content_(std::move(content)) {}

std::optional<std::string> ProfileText::value(std::string_view section,
                                              std::string_view key) const {
    const auto lines = splitLines(content_);
    const auto where = locate(lines, section, key);
    if (where.entries.empty()) {
        return std::nullopt;
    }
    std::string_view k, v;
    entry(lines[static_cast<std::size_t>(where.entries.front())].text, k, v);
    return std::string(v);
}

bool ProfileText::set(std::string_view section, std::string_view key,
                      std::optional<std::string_view> text) {
    const auto lines = splitLines(content_);
    const auto where = locate(lines, section, key);
    if (!text && where.entries.empty()) {
        return false;
    }
    const std::string_view newline =
        (!lines.empty() && lines.front().ending == "\r\n") ? "\r\n" : "\n";

    std::string result;
    result.reserve(content_.size() + key.size() + (text ? text->size() : 0) + 32);
    const auto appendLine = [&](std::string_view t, std::string_view ending) {
        result.append(t);
        result.append(ending);
    };
    const auto appendEntry = [&](std::string_view k, std::string_view ending) {
        result.append(k);
        result.push_back('=');
        result.append(singleLine(*text));
        result.append(ending.empty() ? newline : ending);
    };

    for (long i = 0; i < static_cast<long>(lines.size()); ++i) {
        const Line& line = lines[static_cast<std::size_t>(i)];
        const bool isEntry =
            std::find(where.entries.begin(), where.entries.end(), i) != where.entries.end();
        if (isEntry) {
            // Replace the first occurrence; drop every occurrence when removing.
            if (text && i == where.entries.front()) {
                std::string_view k, v;
                entry(line.text, k, v);
                appendEntry(k, line.ending);
            }
            continue;
        }
        appendLine(line.text,
                   line.ending.empty() && i == where.lastContent && text && where.entries.empty()
                       ? newline
                       : line.ending);
        if (text && where.entries.empty() && i == where.lastContent) {
            appendEntry(key, newline);
        }
    }
    if (text && where.section < 0) {
        if (!result.empty() && result.back() != '\n') {
            result.append(newline);
        }
        if (!result.empty()) {
            result.append(newline);
        }
        result.push_back('[');
        result.append(section);
        result.push_back(']');
        result.append(newline);
        appendEntry(key, newline);
    }
    if (result == content_) {
        return false;
    }
    content_ = std::move(result);
    return true;
}

std::filesystem::path profilePath(std::string_view file) {
    const std::filesystem::path name(file);
    if (name.has_parent_path()) {
        return name;
    }
    const auto dir = profileDirectory();
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(dir, ec)) {
        if (equalsIgnoringCase(item.path().filename().string(), name.string())) {
            return item.path();
        }
    }
    return dir / name;
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         std::string_view file) {
    std::string content;
    bool exists = false;
    if (!readWhole(profilePath(file), content, exists) || !exists) {
        return defaultValue;
    }
    const auto value = ProfileText(std::move(content)).value(section, key);
    if (!value) {
        return defaultValue;
    }
    return static_cast<int>(std::clamp<long long>(parseProfileNumber(*value), INT_MIN, INT_MAX));
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t size,
                                    std::string_view file) {
    if (size == 0) {
        return {};
    }
    std::string content;
    bool exists = false;
    std::string result(defaultValue);
    if (readWhole(profilePath(file), content, exists) && exists) {
        if (auto value = ProfileText(std::move(content)).value(section, key)) {
            result = std::move(*value);
        }
    }
    if (result.size() > size - 1) {
        result.resize(size - 1);
    }
    return result;
}

bool WritePrivateProfileString(std::string_view section, std::string_view key, const char* text,
                               std::string_view file) {
    auto path = profilePath(file);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // Write through a link to the file it names, rather than replacing the link.
    if (std::filesystem::is_symlink(path, ec)) {
        const auto target = std::filesystem::weakly_canonical(path, ec);
        if (!ec) {
            path = target;
        }
    }
    std::string content;
    bool exists = false;
    if (!readWhole(path, content, exists)) {
        return false;  // unreadable: never overwrite what we could not read
    }
    ProfileText profile(std::move(content));
    const auto value = text ? std::optional<std::string_view>(text) : std::nullopt;
    if (!profile.set(section, key, value)) {
        return true;
    }
    return replaceAtomically(path, profile.content());
}

}  // namespace platform
