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
// file, a log that is no regular file, a chart that cannot be written); 2 for a
// wrong command line, which is refused before any file is read (one line and a
// pointer to --help go to `errors`). With --alert: kAlertFine, kAlertRaised,
// 2 for a wrong command line, kAlertUnanswered when there is no answer.
int RunReportCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* errors);

// The statuses of `report --alert`.
inline constexpr int kAlertFine = 0;        // the balance is not low (or Unlimited)
inline constexpr int kAlertRaised = 1;      // below the threshold, or in debit
inline constexpr int kAlertUnanswered = 3;  // no settings file, an unusable log, no output

// The status of a command line a command refuses.
inline constexpr int kUsageStatus = 2;

}  // namespace meter
