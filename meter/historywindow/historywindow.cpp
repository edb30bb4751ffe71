#include "meter/historywindow/historywindow.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeySequence>
#include <QPixmap>
#include <QShortcut>
#include <QVBoxLayout>

#include "meter/history/report.h"
#include "meter/report/historychart.h"
#include "meter/report/reportinput.h"

namespace meter {

namespace {
constexpr int kSettleMs = 300;
// While a session runs its time grows without a change of either file.
constexpr int kRunningRedrawMs = 15000;
}  // namespace

HistoryWindow::HistoryWindow(std::string logPath, std::string settingsDirectory, QWidget* parent)
    : QWidget(parent),
      logPath_(std::move(logPath)),
      settingsDirectory_(std::move(settingsDirectory)),
      chart_(new QLabel(this)),
      text_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Kronodex\u00A9 History"));
    // The keys that close a window of its own on the desktop: Escape and Ctrl+W.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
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
    running_.setInterval(kRunningRedrawMs);
    connect(&running_, &QTimer::timeout, this, &HistoryWindow::reload);
    reload();
}

void HistoryWindow::reload() {
    const LoadedReport loaded = LoadReport(logPath_, 0);
    QString text;
    if (!loaded.failure.empty()) {
        chart_->clear();
        text = QString::fromStdString(loaded.failure);
        // Without a report nothing tells whether a session runs, so from here a change of the
        // files or folders brings the next redraw.
        running_.stop();
    } else {
        const history::Report& report = loaded.report;
        chart_->setPixmap(QPixmap::fromImage(RenderHistoryChart(report)));
        // The summary lines of the text report; the per-day table is the chart.
        const std::string full = history::FormatReportText(report);
        // Without a per-day heading find gives npos, and substr then keeps the whole text.
        text = QString::fromStdString(full.substr(0, full.find("\nPer day")));
        // Searched in the full text, because the cut above drops whatever follows the per-day
        // heading.
        const auto left = full.find("Left out of the log");
        if (left != std::string::npos) {
            text += QStringLiteral("\n") + QString::fromStdString(full.substr(left)).trimmed();
        }
        if (report.running) {
            running_.start();
        } else {
            running_.stop();
        }
    }
    for (const std::string& note : loaded.notes) {
        text += QStringLiteral("\n") + QString::fromStdString(note);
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
        // A path that does not exist yet cannot be watched. When it appears, its watched folder
        // reports a change, and the reload that follows adds it here.
        if (QFileInfo::exists(path) && !watcher_.files().contains(path) &&
            !watcher_.directories().contains(path)) {
            watcher_.addPath(path);
        }
    }
}

}  // namespace meter
