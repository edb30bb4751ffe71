/*
 * Shows help pages in a separate top-level window that is built on demand and deletes itself when
 * closed. showContents() decides whether the existing window still suits the modal dialog now
 * active, has create() build one if there is none, and then loads the start page. The window and
 * browser are held through guarded pointers, which turn null once Qt deletes the widgets, so a
 * later showContents() builds afresh.
 */
#include "platform/widgets/qthelpwindow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/widgets/closekeys.h"

namespace platform {

QtHelpWindow::QtHelpWindow(QUrl contents, QString title)
    : contents_(std::move(contents)), title_(std::move(title)) {}

QtHelpWindow::~QtHelpWindow() {
    // Closing the window or deleting its owner may have removed it already; the pointer is then
    // null and the delete does nothing.
    delete window_.data();
}

void QtHelpWindow::create(QWidget* owner) {
    auto* window = new QWidget(owner, Qt::Window);
    window->setObjectName(QStringLiteral("HelpWindow"));
    window->setWindowTitle(title_);
    window->setAttribute(Qt::WA_DeleteOnClose);
    CloseOnEscapeOrCtrlW(*window);

    auto* browser = new QTextBrowser(window);
    browser->setObjectName(QStringLiteral("HelpBrowser"));
    browser->setOpenLinks(true);
    browser->setOpenExternalLinks(false);

    auto* contents = new QPushButton(QStringLiteral("&Contents"), window);
    auto* back = new QPushButton(QStringLiteral("&Back"), window);
    auto* close = new QPushButton(QStringLiteral("C&lose"), window);
    back->setEnabled(false);
    QObject::connect(contents, &QPushButton::clicked, browser,
                     [browser, url = contents_] { browser->setSource(url); });
    QObject::connect(back, &QPushButton::clicked, browser, &QTextBrowser::backward);
    QObject::connect(browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    QObject::connect(close, &QPushButton::clicked, window, &QWidget::close);
    if (owner) {
        // Without a window manager nobody hands the keyboard back when the help
        // closes: the dialog that asked for it takes it again.
        QObject::connect(window, &QObject::destroyed, owner, [owner] {
            if (owner->isVisible()) {
                owner->activateWindow();
            }
        });
    }

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(window);
    layout->addLayout(buttons);
    layout->addWidget(browser, 1);

    const int line = window->fontMetrics().height();
    window->resize(line * 36, line * 32);
    window_ = window;
    browser_ = browser;
}

void QtHelpWindow::showContents() {
    // A window left with a dialog that has closed since would be blocked by the
    // modal dialog now running: make a new one for it.
    QWidget* owner = QApplication::activeModalWidget();
    // Null counts as an owner here, so a window made without a dialog is replaced once a modal one
    // runs. The delete clears window_, which makes the next test build a new window.
    if (window_ && window_->parentWidget() != owner) {
        delete window_.data();
    }
    if (!window_) {
        create(owner);
    }
    browser_->clearHistory();
    browser_->setSource(contents_);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void QtHelpWindow::close() {
    if (window_) {
        window_->close();
    }
}

bool QtHelpWindow::isOpen() const {
    // Delete-on-close works through a deferred delete, so window_ can outlast the closing for a
    // moment; the visibility test covers that gap.
    return window_ && window_->isVisible();
}

}  // namespace platform
