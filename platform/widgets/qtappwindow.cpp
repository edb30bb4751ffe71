#include "platform/widgets/qtappwindow.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include "platform/messages.h"
#include "platform/widgets/readoutwidget.h"
#include "platform/widgets/systemmenuview.h"
#include "platform/widgets/x11windowstate.h"

namespace platform {

namespace {

// A small clock face in the readout's colours, until the program sets its icon.
QIcon defaultTrayIcon() {
    QPixmap picture(32, 32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 255, 0), 3));
    painter.drawEllipse(QRectF(3.5, 3.5, 25, 25));
    painter.drawLine(QPointF(16, 16), QPointF(16, 8));
    painter.drawLine(QPointF(16, 16), QPointF(22, 16));
    return QIcon(picture);
}

}  // namespace

QtAppWindow::QtAppWindow(WindowEvents* events)
    : events_(events),
      readout_(std::make_unique<ReadoutWidget>()),
      menuView_(std::make_unique<SystemMenuView>(
          systemMenu_,
          [this] {
              if (events_ && acceptsUser()) {
                  events_->initMenu();
              }
          },
          [this](unsigned command) {
              if (events_ && acceptsUser()) {
                  events_->systemCommand(command);
              }
          })) {
    readout_->setEvents(events_);
    QObject::connect(readout_.get(), &ReadoutWidget::openRequested, readout_.get(),
                     [this] { requestOpen(); });
    QObject::connect(readout_.get(), &ReadoutWidget::menuRequested, readout_.get(),
                     [this](QPoint position) { showMenuAt(position); });
}

QtAppWindow::~QtAppWindow() {
    // The tray refers to the menus; let it go first.
    tray_.reset();
    trayMenu_.reset();
}

void QtAppWindow::setEvents(WindowEvents* events) {
    events_ = events;
    readout_->setEvents(events);
}

void QtAppWindow::setTrayIcon(const QIcon& icon) {
    if (icon.isNull()) {
        return;
    }
    trayIcon_ = icon;
    if (tray_) {
        tray_->setIcon(icon);
    }
}

// The tray icon is made once the readout is on its way to the screen: asking
// whether the desktop has a tray costs a round trip to the X server and one to
// the session bus (Qt looks for a StatusNotifier host there first).
void QtAppWindow::createTray() {
    if (tray_ || !QSystemTrayIcon::isSystemTrayAvailable()) {
        return;
    }
    if (trayIcon_.isNull()) {
        trayIcon_ = trayIconName_.isEmpty() ? defaultTrayIcon()
                                            : QIcon::fromTheme(trayIconName_, defaultTrayIcon());
    }
    tray_ = std::make_unique<QSystemTrayIcon>(trayIcon_);
    tray_->setContextMenu(&trayMenu());
    tray_->setToolTip(trayToolTip());
    QObject::connect(
        tray_.get(), &QSystemTrayIcon::activated, readout_.get(),
        [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                requestOpen();
            }
        });
    tray_->show();
}

QWidget* QtAppWindow::widget() const {
    return readout_.get();
}

QMenu& QtAppWindow::menu() const {
    return menuView_->menu();
}

// Like a modal dialog's owner of old, the window ignores the user while a modal
// dialog runs (the tray icon is no window, so Qt's modality does not block it),
// and while it is disabled.
bool QtAppWindow::acceptsUser() const {
    return isEnabled() && !QApplication::activeModalWidget();
}

void QtAppWindow::requestOpen() {
    if (events_ && acceptsUser()) {
        events_->requestOpen();
    } else {
        raiseOpenDialog();
    }
}

// What the user asks of the tray while a modal dialog runs brings that dialog
// to the front instead, as clicking the icon of old did: no second one opens.
void QtAppWindow::raiseOpenDialog() {
    if (QWidget* open = QApplication::activeModalWidget()) {
        open->raise();
        open->activateWindow();
    }
}

void QtAppWindow::showMenuAt(QPoint globalPosition) {
    if (acceptsUser()) {
        menuView_->menu().popup(globalPosition);
    }
}

void QtAppWindow::setTitle(std::string_view title) {
    title_ = title;
    const QString text = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
    readout_->setTitle(text);
    updateTrayToolTip();
}

void QtAppWindow::setTrayFigures(const QString& figures) {
    trayFigures_ = figures;
    updateTrayToolTip();
}

QString QtAppWindow::trayToolTip() const {
    QString text = QString::fromStdString(title_);
    if (!trayFigures_.isEmpty()) {
        text += '\n' + trayFigures_;
    }
    return text;
}

void QtAppWindow::updateTrayToolTip() {
    if (tray_) {
        const QString text = trayToolTip();
        if (tray_->toolTip() != text) {
            tray_->setToolTip(text);
        }
    }
}

void QtAppWindow::setTrayActions(std::function<void()> openHistory) {
    openHistory_ = std::move(openHistory);
    if (tray_) {
        tray_->setContextMenu(&trayMenu());
    }
}

QMenu& QtAppWindow::trayMenu() {
    if (!openHistory_) {
        return menuView_->menu();
    }
    if (!trayMenu_) {
        trayMenu_ = std::make_unique<QMenu>();
        trayMenu_->setObjectName(QStringLiteral("trayMenu"));
        QObject::connect(trayMenu_->addAction(QStringLiteral("&Open panel")), &QAction::triggered,
                         readout_.get(), [this] { requestOpen(); });
        QObject::connect(trayMenu_->addAction(QStringLiteral("&History\u2026")),
                         &QAction::triggered, readout_.get(), [this] {
                             if (acceptsUser()) {
                                 openHistory_();
                             } else {
                                 raiseOpenDialog();
                             }
                         });
        trayMenu_->addSeparator();
        QObject::connect(trayMenu_->addAction(QStringLiteral("&Quit")), &QAction::triggered,
                         readout_.get(), [this] {
                             if (events_ && acceptsUser()) {
                                 events_->systemCommand(SC_CLOSE);
                             } else {
                                 raiseOpenDialog();
                             }
                         });
    }
    return *trayMenu_;
}

bool QtAppWindow::showTrayMessage(const QString& title, const QString& text) {
    if (!tray_ || !tray_->isVisible()) {
        return false;
    }
    tray_->showMessage(title, text, QSystemTrayIcon::Warning);
    return true;
}

void QtAppWindow::setTopmost(bool topmost) {
    topmost_ = topmost;
    // On X the shown readout asks the window manager instead of changing its
    // flags: a changed stays-on-top flag makes Qt replace the X window, and
    // whoever holds its id (a pager, a test, the window manager's placement)
    // would lose it each time Status or About opens.
    if (readout_->isVisible() && KeepAbove(*readout_, topmost)) {
        return;
    }
    // Changing a window flag hides the window; it stays shown.
    const bool shown = readout_->isVisible();
    readout_->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    if (shown) {
        readout_->show();
    }
}

void QtAppWindow::invalidate() {
    readout_->update();
}

void QtAppWindow::setEnabled(bool enabled) {
    readout_->setEnabled(enabled);
}

bool QtAppWindow::isEnabled() const {
    return readout_->isEnabled();
}

void QtAppWindow::showMinimizedNoActivate() {
    if (!placed_) {
        placeInCorner();
    }
    if (!pinned_) {
        // The readout is the minimised window of old: on every workspace.
        pinned_ = true;
        PinToAllWorkspaces(*readout_);
    }
    readout_->show();
    if (!trayPending_ && !tray_) {
        // The readout's map goes to the X server now; the tray follows it.
        FlushToDisplay();
        trayPending_ = true;
        QTimer::singleShot(0, readout_.get(), [this] {
            trayPending_ = false;
            createTray();
        });
    }
}

void QtAppWindow::beginMove() {
    readout_->beginMove();
}

// Where the minimised windows of old lay: the lower left corner of the desktop.
void QtAppWindow::placeInCorner() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect free = screen->availableGeometry();
    const QSize size = readout_->size();
    readout_->move(free.left(), free.top() + free.height() - size.height());
    placed_ = true;
}

}  // namespace platform
