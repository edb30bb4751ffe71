/*
 * Answers a system-information query by returning a public member as it stands at the time of the
 * call, without checking it. A test can assign a field between two calls, and the second call sees
 * the new value.
 */
#pragma once

#include "platform/systeminfo.h"

namespace platform {

// System information for tests: whatever the test puts in the fields.
class FixedSystemInfo final : public SystemInfo {
public:
    std::uint64_t availableBytes = 0;
    int resourcesPercent = -1;
    SoftwareVersion kernelVersion{"Linux", 6, 1};
    SoftwareVersion libraryVersion{"glibc", 2, 36};
    std::string program;

    std::uint64_t availableMemoryBytes() const override { return availableBytes; }
    int freeResourcesPercent() const override { return resourcesPercent; }
    SoftwareVersion kernel() const override { return kernelVersion; }
    SoftwareVersion cLibrary() const override { return libraryVersion; }
    std::string programFile() const override { return program; }
};

}  // namespace platform
