#pragma once

// Control ids of the usage statistics, "StatsDialog".
namespace meter::resources::stats {

inline constexpr int kOk = 1;
inline constexpr int kHoursGauge = 103;
inline constexpr int kDaysGauge = 106;  // given its figures but never shown
inline constexpr int kHoursText = 180;
inline constexpr int kDaysText = 181;

}  // namespace meter::resources::stats
