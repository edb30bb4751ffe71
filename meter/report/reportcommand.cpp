/*
 * Turns the arguments of `report` into Options, loads the report they ask for and hands it to the
 * chosen format's write function. parseOptions splits each argument into name and value, and
 * parseOption acts on the pair. The format options come from the ReportFormats() table, so the
 * parser knows none of them by name. Loading begins only after the whole command line has been
 * accepted.
 */
#include "meter/report/reportcommand.h"

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "meter/history/report.h"
#include "meter/report/reportformat.h"
#include "meter/report/reportinput.h"

namespace meter {

namespace {

// Written by hand: a format added to ReportFormats() is parsed without further work but has to be
// described here too.
constexpr const char* kUsage =
    "usage: kronodex report [--csv | --json | --alert] [--period N] [--log FILE]\n"
    "                       [--chart FILE.png|FILE.jpg|FILE.svg]\n"
    "\n"
    "Prints the usage of the billing period (N periods earlier with --period) from\n"
    "the settings file and the session log, without a display; touches no file.\n"
    "  --csv, --json   the figures for scripts\n"
    "  --alert         one line; status 1 when the balance is below the [Alerts]\n"
    "                  LowBalanceMinutes or in debit, 0 when not, 3 when there is\n"
    "                  no answer (no settings file, a log that cannot be read)\n"
    "  --period N      the period N before the recorded one (0 to 1200)\n"
    "  --log FILE      the session log to read\n"
    "  --chart FILE    draw the report into FILE (PNG, JPEG or SVG by its name)\n"
    "  --help          this text\n";

// `format` pointing to kTextReport also means that no format has been chosen yet. An unset
// `logPath` means the default log, whose absence LoadReport treats more mildly than that of a
// named one.
struct Options {
    const ReportFormat* format = &kTextReport;
    std::string file;  // for a format that writes a file
    int periodsBack = 0;
    std::optional<std::string> logPath;
    bool help = false;
};

const ReportFormat* formatNamed(const std::string& option) {
    for (const ReportFormat* format : ReportFormats()) {
        // The text format has an empty option and is skipped, so an empty argument does not select
        // it.
        if (*format->option != '\0' && option == format->option) {
            return format;
        }
    }
    return nullptr;
}

bool takesValue(const std::string& name) {
    const ReportFormat* format = formatNamed(name);
    return name == "--period" || name == "--log" || (format && format->takesFile);
}

// Naming the same format twice is allowed and the later file wins: "--chart a.png --chart b.svg"
// keeps b.svg. Two different formats are refused. On failure `options` is left unchanged.
bool chooseFormat(Options& options, const ReportFormat& format, const std::string& file,
                  std::string& error) {
    if (options.format != &kTextReport && options.format != &format) {
        error =
            std::string(options.format->option) + " and " + format.option + " exclude each other";
        return false;
    }
    if (format.checkFile) {
        error = format.checkFile(file);
        if (!error.empty()) {
            return false;
        }
    }
    options.format = &format;
    options.file = file;
    return true;
}

bool parsePeriod(const std::string& value, Options& options, std::string& error) {
    char* end = nullptr;
    // strtol reports an overflow through errno but does not clear it on success, so it is reset
    // first.
    errno = 0;
    const long n = std::strtol(value.c_str(), &end, 10);
    // `end` must reach the end of the text: "12" passes, while "12x", "", "-1" and "1201" are
    // refused. The upper bound also makes the cast to int lossless.
    if (value.empty() || *end != '\0' || errno != 0 || n < 0 || n > 1200) {
        error = "--period takes a number of periods back, 0 to 1200";
        return false;
    }
    options.periodsBack = static_cast<int>(n);
    return true;
}

// One option, `name` with its value where it takes one.
bool parseOption(const std::string& name, const std::optional<std::string>& value, Options& options,
                 std::string& error) {
    if (name == "--help" || name == "-h") {
        options.help = true;
    } else if (const ReportFormat* format = formatNamed(name)) {
        return chooseFormat(options, *format, value.value_or(""), error);
    } else if (name == "--log") {
        // `value` is dereferenced here and for --period without a check: parseOptions has made
        // sure that names accepted by takesValue carry one. It can still be empty, as in "--log=".
        if (value->empty()) {
            error = "--log needs a file name";
            return false;
        }
        options.logPath = *value;
    } else if (name == "--period") {
        return parsePeriod(*value, options, error);
    } else {
        error = (name.starts_with("-") ? "unknown option: " : "unexpected argument: ") + name;
        return false;
    }
    return true;
}

bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        // Splits at the first '=', so "--log=a=b" gives the name "--log" and the value "a=b".
        if (const auto equals = name.find('='); name.starts_with("--") && equals != name.npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        if (value && !takesValue(name)) {
            error = name + " takes no value";
            return false;
        }
        if (takesValue(name) && !value) {
            if (i + 1 >= args.size()) {
                error = name + (name == "--period" ? " needs a number" : " needs a file name");
                return false;
            }
            // The next argument is taken whatever it looks like, so "--log --csv" reads a log
            // named "--csv". Advancing i keeps it from being parsed again as an option.
            value = args[++i];
        }
        if (!parseOption(name, value, options, error)) {
            return false;
        }
    }
    return true;
}

}  // namespace

const std::vector<const ReportFormat*>& ReportFormats() {
    static const std::vector<const ReportFormat*> formats = {
        &kTextReport, &kCsvReport, &kJsonReport, &kAlertReport, &kChartReport,
    };
    return formats;
}

int WriteReportText(const std::string& text, std::FILE* out) {
    const bool whole = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // The flush runs even after a short write and brings out errors that buffering would hide
    // until later.
    return std::fflush(out) == 0 && whole ? 0 : 1;
}

int RunReportCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* errors) {
    Options options;
    std::string error;
    if (!parseOptions(args, options, error)) {
        std::fprintf(errors, "kronodex: %s\nTry 'kronodex report --help' for more information.\n",
                     error.c_str());
        return kUsageStatus;
    }
    // Checked after parsing, so a wrong option beside --help is still refused, and before loading,
    // so help needs no settings file.
    if (options.help) {
        return WriteReportText(kUsage, out);
    }
    const LoadedReport loaded = LoadReport(options.logPath.value_or(DefaultLogPath()),
                                           options.periodsBack, options.logPath.has_value());
    // Notes go to `errors`, which keeps `out` to the figures for scripts.
    for (const std::string& note : loaded.notes) {
        std::fprintf(errors, "kronodex: %s\n", note.c_str());
    }
    if (!loaded.failure.empty()) {
        std::fprintf(errors, "kronodex: %s\n", loaded.failure.c_str());
        // The format decides the status: 1 for CSV and JSON, while --alert has to tell "no answer"
        // from a raised alert.
        return options.format->noReportStatus;
    }
    return options.format->write(loaded.report, options.file, out, errors);
}

}  // namespace meter
