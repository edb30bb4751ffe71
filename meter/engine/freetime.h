#pragma once

#include <cstdint>

namespace meter {

struct MeterSettings;

// The four flags of the free-time mode: Normal (all 0), Unlimited
// (NoTimeLimit), Free Time (FreeTime, with FromTo and Daily saying which
// kinds of free time apply).
struct FreeTimeModes {
    std::int16_t NoTimeLimit = 0;
    std::int16_t FreeTime = 0;
    std::int16_t FromTo = 0;
    std::int16_t Daily = 0;

    static FreeTimeModes Of(const MeterSettings& settings);
    void RestoreInto(MeterSettings& settings) const;
    bool operator==(const FreeTimeModes&) const = default;
};

}  // namespace meter
