#pragma once

#include <QFileSystemWatcher>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <string>

namespace meter {

// The usage history on screen: the chart of the billing period (as `kronodex
// report --chart` draws it) with the text figures under it. It follows the log and
// the settings while it is open: a change of either (the files or the folders
// that hold them, since both are replaced by rename) redraws it a moment later,
// and while a session runs it is redrawn every 15 seconds. Reads only.
class HistoryWindow final : public QWidget {
    Q_OBJECT

public:
    HistoryWindow(std::string logPath, std::string settingsDirectory, QWidget* parent = nullptr);

    // Reads the files again and redraws.
    void reload();
    // The figures shown, as the report prints them.
    const QString& figures() const { return figures_; }

private:
    void watch();

    std::string logPath_;
    std::string settingsDirectory_;
    QLabel* chart_;
    QLabel* text_;
    QString figures_;
    QFileSystemWatcher watcher_;
    QTimer settle_;   // gathers a burst of changes into one redraw
    QTimer running_;  // redraws while a session runs
};

}  // namespace meter
