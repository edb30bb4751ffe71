#include "meter/report/reportcommand.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <QGuiApplication>

#include "meter/history/report.h"
#include "meter/report/historychart.h"
#include "meter/report/reportinput.h"

namespace meter {

namespace {

constexpr const char* kUsage =
    "usage: kronodex report [--csv | --json] [--period N] [--log FILE] [--chart FILE.png]\n";

enum class Format { Text, Csv, Json };

struct Options {
    Format format = Format::Text;
    int periodsBack = 0;
    std::string logPath = DefaultLogPath();
    bool logNamed = false;  // a log named with --log must exist; the default may not yet
    std::string chartPath;  // "" for no picture
};

bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
    bool formatChosen = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--csv" || a == "--json") {
            if (formatChosen) {
                error = "--csv and --json exclude each other";
                return false;
            }
            formatChosen = true;
            options.format = a == "--csv" ? Format::Csv : Format::Json;
        } else if ((a == "--period" || a == "--log" || a == "--chart") && i + 1 >= args.size()) {
            error = a + (a == "--period" ? " needs a number" : " needs a file name");
            return false;
        } else if (a == "--period" || a == "--log" || a == "--chart") {
            const std::string& value = args[++i];
            if (a == "--log") {
                options.logPath = value;
                options.logNamed = true;
                continue;
            }
            if (a == "--chart") {
                options.chartPath = value;
                continue;
            }
            char* end = nullptr;
            errno = 0;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || errno != 0 || n < 0 || n > 1200) {
                error = "--period takes a number of periods back, 0 to 1200";
                return false;
            }
            options.periodsBack = static_cast<int>(n);
        } else {
            error = "unknown argument: " + a;
            return false;
        }
    }
    return true;
}

// Draws the chart into `path` as PNG on Qt's offscreen platform, so no display is
// needed. Returns whether the file was written.
bool writeChart(const history::Report& report, const std::string& path) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "kronodex";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    return RenderHistoryChart(report).save(QString::fromStdString(path), "PNG");
}

}  // namespace

int RunReportCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* errors) {
    Options options;
    std::string error;
    if (!parseOptions(args, options, error)) {
        std::fprintf(errors, "kronodex: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (options.logNamed && !std::filesystem::exists(options.logPath)) {
        std::fprintf(errors, "kronodex: %s: no such file\n", options.logPath.c_str());
        return 1;
    }
    std::string note;
    const history::Report report = LoadReport(options.logPath, options.periodsBack, note);
    if (!note.empty()) {
        std::fprintf(errors, "kronodex: %s\n", note.c_str());
    }
    const std::string text = options.format == Format::Json  ? history::FormatReportJson(report)
                             : options.format == Format::Csv ? history::FormatReportCsv(report)
                                                             : history::FormatReportText(report);
    if (!options.chartPath.empty()) {
        if (!writeChart(report, options.chartPath)) {
            std::fprintf(errors, "kronodex: cannot write the chart to %s\n",
                         options.chartPath.c_str());
            return 1;
        }
        return 0;
    }
    std::fwrite(text.data(), 1, text.size(), out);
    return std::fflush(out) == 0 ? 0 : 1;
}

}  // namespace meter
