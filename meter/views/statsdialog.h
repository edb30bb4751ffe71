#pragma once

#include <cstdint>

namespace meter {

class MeterModel;

// The usage statistics, "StatsDialog": hours left of the allowance and days left
// of the billing period, as a snapshot taken when it opens.
// Runs modally on top of the dialog that opens it; returns the dialog's result.
int RunStatsDialog(MeterModel& meter);

// A Windows colour value (red in the low byte) as the gauges take it, 0xRRGGBB.
constexpr long GaugeColourOf(std::uint32_t windowsColour) {
    return static_cast<long>(((windowsColour & 0xFF) << 16) | (windowsColour & 0xFF00) |
                             ((windowsColour >> 16) & 0xFF));
}

}  // namespace meter
