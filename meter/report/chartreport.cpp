// `--chart FILE`: the report drawn as a picture, in the format the file's name asks for.
#include <QGuiApplication>

#include "meter/report/historychart.h"
#include "meter/report/reportformat.h"

namespace meter {

namespace {

std::string checkChartFile(const std::string& file) {
    return ChartFormatOf(QString::fromStdString(file)).isEmpty()
               ? "--chart writes a .png, .jpg or .svg file, not " + file
               : std::string();
}

// Draws the chart on Qt's offscreen platform, so no display is needed.
int writeChart(const history::Report& report, const std::string& file, std::FILE*,
               std::FILE* errors) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "kronodex";
    char* argv[] = {name, nullptr};
    // A program that has its application already (a test) draws with that one.
    std::unique_ptr<QGuiApplication> app;
    if (QCoreApplication::instance() == nullptr) {
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    const QString path = QString::fromStdString(file);
    const QString failure = WriteHistoryChart(report, path, ChartFormatOf(path));
    if (!failure.isEmpty()) {
        std::fprintf(errors, "kronodex: cannot write the chart to %s: %s\n", file.c_str(),
                     failure.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}

}  // namespace

const ReportFormat kChartReport{"--chart", true, checkChartFile, writeChart, 1};

}  // namespace meter
