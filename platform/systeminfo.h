#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A named piece of system software and its version, e.g. {"Linux", 6, 1}.
struct SoftwareVersion {
    std::string name;
    int major = 0;
    int minor = 0;
};

// What the About box tells about the system the program runs on.
class SystemInfo {
public:
    virtual ~SystemInfo() = default;
    // Bytes of memory that programs can still have without swapping
    // (/proc/meminfo's MemAvailable); 0 when unknown.
    virtual std::uint64_t availableMemoryBytes() const = 0;
    // The stand-in for Windows' "free system resources": the percentage of the
    // machine's memory that is available (MemAvailable of MemTotal), 0 to 100;
    // -1 when unknown.
    virtual int freeResourcesPercent() const = 0;
    // The kernel ("Linux" and the first two numbers of its release) and the C
    // library ("glibc" and its version).
    virtual SoftwareVersion kernel() const = 0;
    virtual SoftwareVersion cLibrary() const = 0;
    // The running program's file, whose version information the About box shows.
    virtual std::string programFile() const = 0;
};

// The system as Linux reports it: /proc/meminfo, uname(2), the C library's own
// version call, /proc/self/exe.
class LinuxSystemInfo final : public SystemInfo {
public:
    std::uint64_t availableMemoryBytes() const override;
    int freeResourcesPercent() const override;
    SoftwareVersion kernel() const override;
    SoftwareVersion cLibrary() const override;
    std::string programFile() const override;
};

// The two memory figures of /proc/meminfo's text, in bytes (0 when missing).
struct MemoryFigures {
    std::uint64_t totalBytes = 0;
    std::uint64_t availableBytes = 0;
};
MemoryFigures ParseMemInfo(std::string_view text);

// Percentage of `total` that `available` is, rounded down, within 0..100; -1
// when `total` is 0.
int AvailablePercent(const MemoryFigures& figures);

// The first two numbers of a release text: "6.1.0-13-amd64" gives 6 and 1,
// "2.36" gives 2 and 36; missing numbers read as 0.
SoftwareVersion ParseVersionNumbers(std::string_view name, std::string_view release);

}  // namespace platform
