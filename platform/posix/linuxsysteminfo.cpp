/*
 * Answers each question by asking Linux afresh, with nothing kept between calls, so two calls may
 * give different memory figures. Memory questions go through ReadMemInfo, which loads the text and
 * hands it to ParseMemInfo; version questions pass a release text to ParseVersionNumbers. The
 * parsers work on text alone and touch no system interface. Failures come back as values: 0 for a
 * missing figure or number, -1 for an unknown percentage, an empty string for an unknown program
 * path.
 */
#include "platform/posix/linuxsysteminfo.h"

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif

namespace platform {

namespace {

// The value of one "Key:   1234 kB" line in kibibytes, or 0.
std::uint64_t MemInfoKibibytes(std::string_view line, std::string_view key) {
    // The size test comes first because line[key.size()] would otherwise read past the end. The
    // colon must follow at once, so a longer name that only begins with the key does not match.
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':') {
        return 0;
    }
    std::uint64_t value = 0;
    bool digits = false;
    for (std::size_t i = key.size() + 1; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (std::isdigit(c)) {
            // Tested before multiplying: up to this bound, value * 10 + 9 still fits 64 bits. A
            // longer number reads as 0, just like a missing line.
            if (value > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) {
                return 0;
            }
            value = value * 10 + (c - '0');
            digits = true;
        } else if (digits) {
            // Blanks before the number are skipped, but the first other character after it ends
            // the scan, so the unit is not read.
            break;
        }
    }
    return value;
}

std::uint64_t KibibytesToBytes(std::uint64_t kib) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max() / 1024;
    // Clamps, since a wrapped product would turn a huge figure into a small one.
    return kib > kMax ? std::numeric_limits<std::uint64_t>::max() : kib * 1024;
}

MemoryFigures ReadMemInfo() {
    std::ifstream file("/proc/meminfo");
    std::ostringstream text;
    // If the file cannot be opened, the text stays empty and both figures remain 0.
    text << file.rdbuf();
    return ParseMemInfo(text.str());
}

}  // namespace

MemoryFigures ParseMemInfo(std::string_view text) {
    MemoryFigures figures;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (const std::uint64_t total = MemInfoKibibytes(line, "MemTotal")) {
            figures.totalBytes = KibibytesToBytes(total);
        } else if (const std::uint64_t available = MemInfoKibibytes(line, "MemAvailable")) {
            figures.availableBytes = KibibytesToBytes(available);
        }
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return figures;
}

// With 3 GiB available of 8 GiB the quotient is 37.5, which the cast cuts to 37.
int AvailablePercent(const MemoryFigures& figures) {
    if (figures.totalBytes == 0) {
        return -1;
    }
    if (figures.availableBytes >= figures.totalBytes) {
        return 100;
    }
    // In floating point: a byte count times 100 may not fit 64 bits.
    return static_cast<int>(static_cast<long double>(figures.availableBytes) * 100 /
                            static_cast<long double>(figures.totalBytes));
}

SoftwareVersion ParseVersionNumbers(std::string_view name, std::string_view release) {
    SoftwareVersion version{std::string(name), 0, 0};
    int* parts[] = {&version.major, &version.minor};
    std::size_t i = 0;
    for (int* part : parts) {
        bool digits = false;
        // The clamp works digit by digit, so the largest intermediate value is 99999 * 10 + 9 and
        // int cannot overflow.
        while (i < release.size() && std::isdigit(static_cast<unsigned char>(release[i]))) {
            // Saturates: a number this large is no version anyway.
            *part = std::min(*part * 10 + (release[i] - '0'), 99999);
            digits = true;
            ++i;
        }
        // Only a dot right after digits leads on to the minor number: "5-rc1" stops at the dash
        // and gives 5 and 0.
        if (!digits || i >= release.size() || release[i] != '.') {
            break;
        }
        ++i;
    }
    return version;
}

std::uint64_t LinuxSystemInfo::availableMemoryBytes() const {
    return ReadMemInfo().availableBytes;
}

int LinuxSystemInfo::freeResourcesPercent() const {
    return AvailablePercent(ReadMemInfo());
}

SoftwareVersion LinuxSystemInfo::kernel() const {
    utsname names{};
    if (::uname(&names) != 0) {
        return {"Linux", 0, 0};
    }
    return ParseVersionNumbers(names.sysname, names.release);
}

SoftwareVersion LinuxSystemInfo::cLibrary() const {
#if defined(__GLIBC__)
    return ParseVersionNumbers("glibc", gnu_get_libc_version());
#else
    return {"libc", 0, 0};
#endif
}

std::string LinuxSystemInfo::programFile() const {
    std::vector<char> buffer(4096);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink cuts a long target without an error, so a result that fills the buffer may be
    // incomplete and is refused.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        return {};
    }
    std::string path(buffer.data(), static_cast<std::size_t>(length));
    // An upgrade may have removed or replaced the file since the start: then the
    // running program is reached only through the link itself.
    struct stat named {
    }, running{};
    if (::stat(path.c_str(), &named) != 0 || ::stat("/proc/self/exe", &running) != 0 ||
        named.st_dev != running.st_dev || named.st_ino != running.st_ino) {
        return "/proc/self/exe";
    }
    return path;
}

}  // namespace platform
