#pragma once

#include <cstdint>
#include <string_view>

#include "platform/systeminfo.h"

namespace platform {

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
