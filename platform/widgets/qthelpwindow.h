#pragma once

#include <QPointer>
#include <QString>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

#include "platform/helpwindow.h"

namespace platform {

// The help as a window of its own: the pages under `contents` (HTML, usually in
// the program's Qt resources) in a text browser, with Contents, Back and Close.
// The window belongs to the modal dialog that opens it, so it takes input while
// that dialog runs, and goes at the latest with it.
class QtHelpWindow final : public HelpWindow {
public:
    QtHelpWindow(QUrl contents, QString title);
    ~QtHelpWindow() override;
    QtHelpWindow(const QtHelpWindow&) = delete;
    QtHelpWindow& operator=(const QtHelpWindow&) = delete;

    void showContents() override;
    void close() override;
    bool isOpen() const override;

    // The window while it exists (tests, pictures), else null.
    QWidget* window() const { return window_.data(); }
    QTextBrowser* browser() const { return browser_.data(); }

private:
    void create(QWidget* owner);

    QUrl contents_;
    QString title_;
    QPointer<QWidget> window_;
    QPointer<QTextBrowser> browser_;
};

}  // namespace platform
