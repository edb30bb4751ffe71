#include "meter/historywindow/historywindow.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPixmap>
#include <QVBoxLayout>

#include "meter/history/report.h"
#include "meter/report/historychart.h"
#include "meter/report/reportinput.h"
#include "platform/widgets/closekeys.h"

namespace meter {

namespace {
constexpr int kSettleMs = 300;
}  // namespace

HistoryWindow::HistoryWindow(std::string logPath, std::string settingsDirectory, QWidget* parent)
    : QWidget(parent),
      logPath_(std::move(logPath)),
      settingsDirectory_(std::move(settingsDirectory)),
      chart_(new QLabel(this)),
      text_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Kronodex\u00A9 History"));
    platform::CloseOnEscapeOrCtrlW(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chart_);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text_->setWordWrap(true);
    layout->addWidget(text_);
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, &HistoryWindow::reload);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, &settle_, qOverload<>(&QTimer::start));
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, &settle_,
            qOverload<>(&QTimer::start));
    reload();
}

void HistoryWindow::reload() {
    std::string note;
    const history::Report report = LoadReport(logPath_, 0, note);
    chart_->setPixmap(QPixmap::fromImage(RenderHistoryChart(report)));
    // The summary lines of the text report; the per-day table is the chart.
    const std::string full = history::FormatReportText(report);
    const auto perDay = full.find("\nPer day");
    QString text = QString::fromStdString(full.substr(0, perDay));
    if (!note.empty()) {
        text += QStringLiteral("\n") + QString::fromStdString(note);
    }
    const auto left = full.find("Left out of the log");
    if (left != std::string::npos) {
        text += QStringLiteral("\n") + QString::fromStdString(full.substr(left)).trimmed();
    }
    figures_ = text;
    text_->setText(text);
    watch();
}

void HistoryWindow::watch() {
    // A file replaced by rename drops out of the watch: watch it (again) and its folder.
    const QString log = QFileInfo(QString::fromStdString(logPath_)).absoluteFilePath();
    const QString settings = QString::fromStdString(settingsDirectory_);
    for (const QString& path : {log, QFileInfo(log).absolutePath(), settings}) {
        if (QFileInfo::exists(path) && !watcher_.files().contains(path) &&
            !watcher_.directories().contains(path)) {
            watcher_.addPath(path);
        }
    }
}

}  // namespace meter
