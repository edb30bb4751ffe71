#include "platform/profile.h"

#include "platform/asciitext.h"
#include "platform/atomicfile.h"
#include "platform/diagnostics.h"
#include "platform/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// One line of the file: its text without the ending, and the ending itself
// ("\n", "\r\n", "\r" or "" for a last line without one). CR, LF and CR LF all end
// a line, so a file saved with any platform's line ends reads the same.
struct Line {
    std::string_view text;
    std::string_view ending;
};

std::vector<Line> splitLines(std::string_view content) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const auto end = content.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back({content.substr(start), {}});
            break;
        }
        const std::size_t length =
            (content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n') ? 2 : 1;
        lines.push_back({content.substr(start, end - start), content.substr(end, length)});
        start = end + length;
    }
    return lines;
}

// A UTF-8 byte-order mark that an editor put before the first line: no part of
// the first line's text, and kept in place when the file is rewritten.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view byteOrderMark(std::string_view content) {
    return content.starts_with(kByteOrderMark) ? kByteOrderMark : std::string_view{};
}

// The file without its byte-order mark.
std::string_view body(std::string_view content) {
    return content.substr(byteOrderMark(content).size());
}

// The line end for lines the program adds: the file's own, taken from its first
// line that has one, else LF.
std::string_view newLineEnd(const std::vector<Line>& lines) {
    for (const auto& line : lines) {
        if (!line.ending.empty()) {
            return line.ending;
        }
    }
    return "\n";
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

// What identifies one version of a file for the parsed copy: its version, and
// its change time as well, so that any doubt means a fresh read.
struct FileIdentity {
    FileVersion version;
    timespec changed{};

    static FileIdentity of(const struct stat& st) { return {FileVersion::of(st), st.st_ctim}; }
    bool operator==(const FileIdentity& o) const {
        return version == o.version && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};

// The parsed files, by path: reused while the file's identity is unchanged.
struct CachedProfile {
    FileIdentity identity;
    std::string content;
};

std::mutex cacheLock;
std::map<std::string, CachedProfile>& cache() {
    static std::map<std::string, CachedProfile> files;
    return files;
}

// Failures already reported, by path, so that a full disk or a read-only file is
// named once rather than at every write; a success clears them.
std::map<std::string, std::string>& reported() {
    static std::map<std::string, std::string> messages;
    return messages;
}

void reportOnce(const std::filesystem::path& path, const std::string& text) {
    auto& last = reported()[path.string()];
    if (last != text) {
        last = text;
        ReportFailure(text);
    }
}

std::string describe(int error) {
    return error == EINVAL ? std::string("not a regular file") : std::strerror(error);
}

// Reads the whole regular file at `path`. Opened without blocking, so a FIFO or a
// device in its place is refused at once instead of hanging the program.
// `exists` is false for a missing file (content empty, result true).
bool readWhole(const std::filesystem::path& path, std::string& content, bool& exists,
               FileIdentity& identity, int& error) {
    content.clear();
    exists = false;
    error = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = errno;
        exists = (error != ENOENT && error != ENOTDIR);
        return !exists;
    }
    exists = true;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISREG(st.st_mode) ? errno : EINVAL;
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    identity = FileIdentity::of(st);
    content.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[8192];
    for (;;) {
        const ssize_t n = readSome(fd, buffer, sizeof buffer);
        if (n < 0) {
            error = errno;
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

// The content of the profile file at `path`, from the parsed copy while the file
// is unchanged, and the version of the file it came from. Caller holds cacheLock.
bool loadProfile(const std::filesystem::path& path, std::string& content, bool& exists, int& error,
                 FileVersion* version = nullptr) {
    const std::string key = path.string();
    if (version) {
        *version = {};
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = errno;
        cache().erase(key);
        exists = (error != ENOENT && error != ENOTDIR);
        content.clear();
        return !exists;
    }
    const auto cached = cache().find(key);
    if (cached != cache().end() && S_ISREG(st.st_mode) &&
        cached->second.identity == FileIdentity::of(st)) {
        exists = true;
        content = cached->second.content;
        if (version) {
            *version = cached->second.identity.version;
        }
        return true;
    }
    FileIdentity identity;
    if (!readWhole(path, content, exists, identity, error)) {
        cache().erase(key);
        return false;
    }
    if (exists) {
        cache()[key] = {identity, content};
        if (version) {
            *version = identity.version;
        }
    }
    return true;
}

std::optional<std::string> readValue(std::string_view section, std::string_view key,
                                     std::string_view file) {
    const auto path = profilePath(file);
    std::lock_guard lock(cacheLock);
    std::string content;
    bool exists = false;
    int error = 0;
    if (!loadProfile(path, content, exists, error)) {
        reportOnce(path, "cannot read " + path.string() + " (" + describe(error) +
                             "): its settings are not used");
        return std::nullopt;
    }
    if (!exists) {
        return std::nullopt;
    }
    return ProfileText(std::move(content)).value(section, key);
}

// A file the user has made read-only is left as it is: the rename would replace
// it regardless of its permissions.
bool isReadOnly(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return false;
    }
    return (st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

// The file a link at `path` names, following a chain of links; `path` itself when
// it is no link. A relative link is taken from the link's own directory, as the
// kernel takes it. A loop is left as it is, for the read to refuse (ELOOP).
std::filesystem::path followLinks(std::filesystem::path path) {
    constexpr int kMostLinks = 40;  // the kernel's own limit
    for (int i = 0; i < kMostLinks; ++i) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
            return path;
        }
        const auto target = std::filesystem::read_symlink(path, ec);
        if (ec) {
            return path;
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

// Where a write to `file` goes: through a link to the file it names, rather than
// replacing the link, also when that file does not exist yet.
std::filesystem::path writeTarget(std::string_view file) {
    const auto path = profilePath(file);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    return followLinks(path);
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
    const auto lines = splitLines(body(content_));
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
    const auto lines = splitLines(body(content_));
    const auto where = locate(lines, section, key);
    if (!text && where.entries.empty()) {
        return false;
    }
    const std::string_view newline = newLineEnd(lines);

    std::string result(byteOrderMark(content_));
    const std::size_t bodyStart = result.size();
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
        if (result.size() > bodyStart && result.back() != '\n' && result.back() != '\r') {
            result.append(newline);
        }
        if (result.size() > bodyStart) {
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
    if (std::filesystem::exists(std::filesystem::symlink_status(dir / name, ec))) {
        return dir / name;
    }
    for (const auto& item : std::filesystem::directory_iterator(dir, ec)) {
        if (equalsIgnoringCase(item.path().filename().string(), name.string())) {
            return item.path();
        }
    }
    return dir / name;
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         std::string_view file) {
    const auto value = readValue(section, key, file);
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
    std::string result = readValue(section, key, file).value_or(std::string(defaultValue));
    if (result.size() > size - 1) {
        result.resize(size - 1);
    }
    return result;
}

bool WritePrivateProfileString(std::string_view section, std::string_view key, const char* text,
                               std::string_view file) {
    ProfileBatch batch(file);
    batch.write(section, key, text);
    return batch.commit();
}

ProfileBatch::ProfileBatch(std::string_view file) : file_(file) {}

ProfileBatch::~ProfileBatch() {
    if (!writes_.empty()) {
        commit();
    }
}

void ProfileBatch::write(std::string_view section, std::string_view key, const char* text) {
    writes_.push_back({std::string(section), std::string(key),
                       text ? std::optional<std::string>(text) : std::nullopt});
}

bool ProfileBatch::commit() {
    const auto writes = std::move(writes_);
    writes_.clear();
    if (writes.empty()) {
        return true;
    }
    const auto path = writeTarget(file_);
    std::lock_guard lock(cacheLock);
    // Another program (an editor, a second meter) may save the file between the
    // read and the rename: the group is then applied again onto what it saved.
    // The bound only ends a contest with a program that saves without pause.
    constexpr int kTries = 100;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        std::string content;
        bool exists = false;
        int error = 0;
        FileVersion version;
        if (!loadProfile(path, content, exists, error, &version)) {
            // Never overwrite what could not be read.
            reportOnce(path, "cannot read " + path.string() + " (" + describe(error) +
                                 "): it is left as it is and the settings are not saved");
            return false;
        }
        ProfileText profile(std::move(content));
        bool changed = false;
        for (const auto& w : writes) {
            changed |= profile.set(
                w.section, w.key, w.text ? std::optional<std::string_view>(*w.text) : std::nullopt);
        }
        if (!changed) {
            return true;
        }
        if (exists && isReadOnly(path)) {
            reportOnce(path, path.string() +
                                 " is read-only: it is left as it is and the settings "
                                 "are not saved");
            return false;
        }
        struct stat old {};
        const mode_t mode =
            (exists && ::stat(path.c_str(), &old) == 0) ? (old.st_mode & 07777) : 0600;
        AtomicFile out(path, mode);
        out.write(profile.content());
        switch (out.commitOver(version)) {
            case AtomicFile::Outcome::Replaced:
                reported().erase(path.string());
                cache()[path.string()] = {FileIdentity::of(out.placed()), profile.content()};
                return true;
            case AtomicFile::Outcome::TargetChanged:
                continue;
            case AtomicFile::Outcome::Failed:
                cache().erase(path.string());
                reportOnce(path, "cannot save the settings in " + path.string() + ": " +
                                     std::strerror(out.error()));
                return false;
        }
    }
    reportOnce(path, "cannot save the settings in " + path.string() +
                         ": another program rewrote it at each of " + std::to_string(kTries) +
                         " tries");
    return false;
}

void RemoveProfileLeftovers(std::string_view file) {
    // Temporary files sit beside the file they replace: beside the link's target
    // when the profile file is a link.
    const auto path = profilePath(file);
    const auto target = writeTarget(file);
    std::error_code ec;
    for (const auto& place : {path, target}) {
        for (const auto& item : std::filesystem::directory_iterator(place.parent_path(), ec)) {
            if (AtomicFile::isTemporaryOf(item.path().filename().string(),
                                          place.filename().string()) &&
                item.is_regular_file(ec) && !item.is_symlink(ec)) {
                std::filesystem::remove(item.path(), ec);
            }
        }
    }
}

}  // namespace platform
