#pragma once

// Control and command ids of "DialogOption2", the free-time options.
namespace meter::resources::option2ids {

inline constexpr int kOk = 1;
// The three exclusive modes.
inline constexpr int kNormal = 149;
inline constexpr int kUnlimited = 136;
inline constexpr int kFreeTime = 142;
// The daily window of free time.
inline constexpr int kFromTo = 138;
inline constexpr int kFromLabel = 200;
inline constexpr int kFromHour = 145;
inline constexpr int kFromMinute = 146;
inline constexpr int kFromArrows = 147;
inline constexpr int kToLabel = 201;
inline constexpr int kToHour = 143;
inline constexpr int kToMinute = 144;
inline constexpr int kToArrows = 148;
// The daily free quota.
inline constexpr int kDaily = 139;
inline constexpr int kDailyLabel = 202;
inline constexpr int kDailyHour = 140;
inline constexpr int kDailyMinute = 141;
inline constexpr int kDailyArrows = 150;

}  // namespace meter::resources::option2ids
