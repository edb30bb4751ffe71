#pragma once

#include <cstdint>
#include <string>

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

}  // namespace platform
