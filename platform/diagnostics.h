#pragma once

#include <string_view>

namespace platform {

// Reports a failure the program recovers from (a write that did not reach the
// disk, a file left alone) on standard error as one line "<program>: <text>".
// Used wherever a failure would otherwise pass unnoticed; never blocks on the user.
void ReportFailure(std::string_view text);

}  // namespace platform
