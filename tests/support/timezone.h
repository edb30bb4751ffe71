#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace testsupport {

// Zones the local-time tables run in: no daylight saving; with it, one zone
// east and one west of UTC, and one in the other hemisphere (the clocks change
// in opposite seasons).
inline constexpr const char* kTableZones[] = {"UTC", "Europe/Berlin", "America/New_York",
                                              "Australia/Sydney"};

// Sets TZ for the life of the object and restores the zone before it.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) {
        const char* old = std::getenv("TZ");
        old_ = old ? old : "";
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedZone() {
        ::setenv("TZ", old_.c_str(), 1);
        ::tzset();
    }
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

private:
    std::string old_;
};

}  // namespace testsupport
