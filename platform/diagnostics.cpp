#include "platform/diagnostics.h"

#include <errno.h>
#include <cstdio>
#include <string>

namespace platform {

void ReportFailure(std::string_view text) {
    // One write per line, so lines of concurrent reports never interleave.
    std::string line = program_invocation_short_name;
    line += ": ";
    line += text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace platform
