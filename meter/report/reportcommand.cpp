/*
 * Runs the report subcommand from its arguments to an exit status. parseOptions fills an Options
 * first, so a wrong command line ends with status 2 before anything is loaded. The report is then
 * loaded once, and the chosen mode decides whether it goes to the chart writer, to the one-line
 * alert or through a text formatter to `out`. Notes and errors go to `errors`, which keeps `out`
 * clear for scripts.
 */
#include "meter/report/reportcommand.h"

#include <cerrno>
#include <cstdlib>
#include <optional>

#include <QGuiApplication>

#include "meter/engine/alerts.h"
#include "meter/history/report.h"
#include "meter/report/historychart.h"
#include "meter/report/reportinput.h"

namespace meter {

namespace {

// The upper limit of 1200 is also written into the check and the message in parseOptions, so the
// three have to change together.
constexpr const char* kUsage =
    "usage: kronodex report [--csv | --json | --alert] [--period N] [--log FILE]\n"
    "                       [--chart FILE.png|FILE.jpg|FILE.svg]\n"
    "\n"
    "Prints the usage of the billing period (N periods earlier with --period) from\n"
    "the settings file and the session log, without a display; touches no file.\n"
    "  --csv, --json   the figures for scripts\n"
    "  --alert         one line; status 1 when the balance is below the [Alerts]\n"
    "                  LowBalanceMinutes or in debit, else 0\n"
    "  --period N      the period N before the recorded one (0 to 1200)\n"
    "  --log FILE      the session log to read\n"
    "  --chart FILE    draw the report into FILE (PNG, JPEG or SVG by its name)\n"
    "  --help          this text\n";

// Text doubles as "no mode chosen yet": no option selects it, and setMode relies on that.
enum class Mode { Text, Csv, Json, Alert, Chart };

// The defaults stand for a bare command: text output, the recorded period and the default log.
struct Options {
    Mode mode = Mode::Text;
    int periodsBack = 0;
    // Left unset without --log, which lets LoadReport tell a log the user named from the default
    // one.
    std::optional<std::string> logPath;
    std::string chartPath;
    QString chartFormat;
    bool help = false;
};

const char* modeName(Mode mode) {
    switch (mode) {
        case Mode::Csv:
            return "--csv";
        case Mode::Json:
            return "--json";
        case Mode::Alert:
            return "--alert";
        case Mode::Chart:
            return "--chart";
        case Mode::Text:
            break;
    }
    return "";
}

// Lets a mode replace only Text or itself. "--csv --csv" therefore passes, while "--csv --json"
// fails with "--csv and --json exclude each other".
bool setMode(Options& options, Mode mode, std::string& error) {
    if (options.mode != Mode::Text && options.mode != mode) {
        error =
            std::string(modeName(options.mode)) + " and " + modeName(mode) + " exclude each other";
        return false;
    }
    options.mode = mode;
    return true;
}

// Goes through the arguments once and stops at the first error, with `options` filled only up to
// there. When --log, --period or --chart is repeated, the last value counts.
bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        // Splits at the first '=', so "--log=a=b" names the file "a=b". Without the leading "--"
        // nothing is split, and "-h=x" ends up as an unknown option.
        if (const auto equals = name.find('='); name.starts_with("--") && equals != name.npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        const bool takesValue = name == "--period" || name == "--log" || name == "--chart";
        if (value && !takesValue) {
            error = name + " takes no value";
            return false;
        }
        if (takesValue && !value) {
            if (i + 1 >= args.size()) {
                error = name + (name == "--period" ? " needs a number" : " needs a file name");
                return false;
            }
            // The next argument is taken whatever it looks like, so "--period -1" gets as far as
            // the range check. Moving `i` on keeps the value from being read as an option itself.
            value = args[++i];
        }
        if (name == "--help" || name == "-h") {
            // Parsing goes on after --help, so a wrong argument behind it still gives status 2.
            options.help = true;
        } else if (name == "--csv" || name == "--json" || name == "--alert") {
            const Mode mode = name == "--csv"    ? Mode::Csv
                              : name == "--json" ? Mode::Json
                                                 : Mode::Alert;
            if (!setMode(options, mode, error)) {
                return false;
            }
        } else if (name == "--log") {
            if (value->empty()) {
                error = "--log needs a file name";
                return false;
            }
            options.logPath = *value;
        } else if (name == "--chart") {
            // The format is settled here, so a name with another ending is refused before the
            // report is loaded.
            options.chartFormat = ChartFormatOf(QString::fromStdString(*value));
            if (options.chartFormat.isEmpty()) {
                error = "--chart writes a .png, .jpg or .svg file, not " + *value;
                return false;
            }
            options.chartPath = *value;
            if (!setMode(options, Mode::Chart, error)) {
                return false;
            }
        } else if (name == "--period") {
            char* end = nullptr;
            // strtol reports overflow through errno but never resets it, so an old error would
            // otherwise reject a good number.
            errno = 0;
            const long n = std::strtol(value->c_str(), &end, 10);
            // An empty value needs its own test, since strtol returns 0 for it with `end` at the
            // terminator. "12x" fails because `end` stops at the x. The range also makes the cast
            // to int lossless.
            if (value->empty() || *end != '\0' || errno != 0 || n < 0 || n > 1200) {
                error = "--period takes a number of periods back, 0 to 1200";
                return false;
            }
            options.periodsBack = static_cast<int>(n);
        } else {
            error = (name.starts_with("-") ? "unknown option: " : "unexpected argument: ") + name;
            return false;
        }
    }
    return true;
}

// Draws the chart on Qt's offscreen platform, so no display is needed.
int writeChart(const history::Report& report, const Options& options, std::FILE* errors) {
    // Has to be set before the QGuiApplication is constructed, as the platform is chosen there. It
    // replaces any value the user has set.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps references to argc and argv, so they are declared before it and
    // outlive it.
    int argc = 1;
    char name[] = "kronodex";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    const QString failure =
        WriteHistoryChart(report, QString::fromStdString(options.chartPath), options.chartFormat);
    if (!failure.isEmpty()) {
        std::fprintf(errors, "kronodex: cannot write the chart to %s: %s\n",
                     options.chartPath.c_str(), failure.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}

// One line for a script: whether the balance has fallen below the low-balance
// threshold of [Alerts] (LowBalanceMinutes, 0 for none) or into debit.
int alert(const history::Report& r, std::FILE* out) {
    const int minutes = ReadAlertSettings().lowBalanceMinutes;
    const std::string balance = history::FormatDuration(r.balanceSeconds);
    std::string text;
    int status = 0;
    // The order matters: an unlimited allowance never alerts, and a debit alerts even when no
    // threshold is set.
    if (r.unlimited) {
        text = "the allowance is unlimited";
    } else if (r.debit) {
        // The sign is turned because the text already says "in debit": -90 is formatted as 90
        // seconds.
        text = "in debit by " + history::FormatDuration(-r.balanceSeconds);
        status = 1;
    } else if (minutes > 0 && r.balanceSeconds < std::int64_t{minutes} * 60) {
        // With a threshold of 30 minutes the limit is 1800 seconds: 1799 comes here, 1800 does
        // not. The product is taken in 64 bits.
        text = "balance " + balance + ", below the threshold of " + std::to_string(minutes) +
               " minutes";
        status = 1;
    } else {
        text = "balance " + balance +
               (minutes > 0 ? ", not below the threshold of " + std::to_string(minutes) + " minutes"
                            : std::string(", no low-balance threshold set"));
    }
    std::fprintf(out, "%s\n", text.c_str());
    // Buffered output may fail only when flushed; status 1 then keeps a lost line from passing for
    // a good balance.
    return std::fflush(out) == 0 ? status : 1;
}

}  // namespace

int RunReportCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* errors) {
    Options options;
    std::string error;
    if (!parseOptions(args, options, error)) {
        std::fprintf(errors, "kronodex: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    // Answered before loading, so the help also works where there is no settings file.
    if (options.help) {
        std::fputs(kUsage, out);
        return std::fflush(out) == 0 ? 0 : 1;
    }
    const LoadedReport loaded = LoadReport(options.logPath.value_or(DefaultLogPath()),
                                           options.periodsBack, options.logPath.has_value());
    // Printed before the failure is looked at, so what was noted on the way to it is still shown.
    for (const std::string& note : loaded.notes) {
        std::fprintf(errors, "kronodex: %s\n", note.c_str());
    }
    if (!loaded.failure.empty()) {
        std::fprintf(errors, "kronodex: %s\n", loaded.failure.c_str());
        return 1;
    }
    const history::Report& report = loaded.report;
    switch (options.mode) {
        case Mode::Chart:
            return writeChart(report, options, errors);
        case Mode::Alert:
            return alert(report, out);
        case Mode::Text:
        case Mode::Csv:
        case Mode::Json:
            break;
    }
    const std::string text = options.mode == Mode::Json  ? history::FormatReportJson(report)
                             : options.mode == Mode::Csv ? history::FormatReportCsv(report)
                                                         : history::FormatReportText(report);
    // Written by length and not as a format string, so a '%' in the report comes out unchanged.
    std::fwrite(text.data(), 1, text.size(), out);
    return std::fflush(out) == 0 ? 0 : 1;
}

}  // namespace meter
