#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace meter {

// `kronodex report [--csv | --json | --alert] [--period N] [--log FILE] [--chart FILE]`:
// the usage report of the billing period the settings file records (N earlier
// with --period), from Kronodex.ini and the session log (DefaultLogPath() unless
// --log names another). --chart writes the report as a picture (.png, .jpg or
// .svg) instead of printing it; --alert prints one line and fails when the balance
// is low or in debit. Each option taking a value accepts "--opt value" and
// "--opt=value". Reads only; needs no display.
//
// Returns the exit status: 0; 1 when the report cannot be made (no settings
// file, a log that is no regular file, a chart that cannot be written) or when
// --alert finds the balance low; 2 for a wrong command line, which is refused
// before any file is read (the message and the usage go to `errors`).
int RunReportCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* errors);

}  // namespace meter
