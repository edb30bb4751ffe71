#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace meter {

// `kronodex report [--csv | --json] [--period N] [--log FILE] [--chart FILE.png]`:
// the usage report
// of the billing period the settings file records (N earlier with --period), from
// Kronodex.ini and the session log (Kronodex.DAT in the working directory unless
// --log names another). --chart writes the report as a PNG picture instead of
// printing it. Reads only; needs no display. Returns the exit status:
// 0, or 2 for a wrong command line (the usage is written to `errors`).
int RunReportCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* errors);

}  // namespace meter
