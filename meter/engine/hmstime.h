#pragma once

#include <cstdint>
#include <string>

namespace meter {

// A duration: hours (unbounded upward), minutes and seconds (normally 0..59).
struct HmsTime {
    std::int16_t hours = 0;
    std::int16_t minutes = 0;
    std::int16_t seconds = 0;
    friend bool operator==(const HmsTime&, const HmsTime&) = default;
};

// The largest duration the 16-bit fields hold; counting up stops there.
inline constexpr HmsTime kLargestHms{32767, 59, 59};

// "%.2d:%.2d:%.2d", as the dialogs show a duration.
std::string FormatHms(const HmsTime& t);
// "%.2d:%.2d" of `hours` and `minutes`, as the readout shows one.
std::string FormatHm(int hours, int minutes);

// Adds `elapsed` seconds, carrying seconds into minutes and minutes into hours.
// Returns how many minutes were carried; `minutesReached` receives the minute
// count after the minute carry and before the hour carry (it may be 60 or more).
// A count that would pass kLargestHms stays at kLargestHms instead of wrapping.
int UpCount(HmsTime& t, int elapsed, int* minutesReached = nullptr);

// Total seconds of a duration.
std::int32_t TotalSeconds(const HmsTime& t);

// A duration of `seconds` (0 or more), split into hours, minutes and seconds;
// kLargestHms when it is longer.
HmsTime FromSeconds(std::int32_t seconds);

}  // namespace meter
