#pragma once

#include <functional>
#include <memory>

#include <QIcon>

#include "platform/appwindow.h"

class QMenu;
class QSystemTrayIcon;

namespace platform {

class ReadoutWidget;
class SystemMenuView;

// The meter's one window on a Qt desktop: a small frameless readout, always
// shown, painted by its events with the title under it, and a tray icon (where
// the desktop has a tray, made right after the readout is first shown) whose tooltip is the
// title and the live figures. A double click on the
// readout, or activating the tray icon, asks to open the window; the right
// button (and the tray's context menu) opens the system menu.
class QtAppWindow final : public AppWindow {
public:
    explicit QtAppWindow(WindowEvents* events = nullptr);
    ~QtAppWindow() override;
    QtAppWindow(const QtAppWindow&) = delete;
    QtAppWindow& operator=(const QtAppWindow&) = delete;

    void setEvents(WindowEvents* events) override;
    void setTrayIcon(const QIcon& icon);
    // The tray icon by its name in the icon theme (looked up when the tray icon is
    // made); the drawn clock face where the theme has none and no icon was set.
    void setTrayIconName(const QString& name) { trayIconName_ = name; }
    // Gives the tray icon a menu of its own: "Open panel" (the control panel, as a
    // double click), "History…" (`openHistory`) and "Quit" (the Close command, with
    // its question). Without it the tray's menu is the system menu.
    void setTrayActions(std::function<void()> openHistory);
    // What the tray icon's tooltip tells under the title (the live figures), as
    // the program writes them when they change.
    void setTrayFigures(const QString& figures);
    QString trayToolTip() const;
    // Shows `text` as the tray icon's balloon message; false where there is no tray.
    bool showTrayMessage(const QString& title, const QString& text);

    // The readout, which owns the program's dialogs and message boxes, and its menu.
    ReadoutWidget& readout() const { return *readout_; }
    QWidget* widget() const;
    QMenu& menu() const;

    void setTitle(std::string_view title) override;
    std::string title() const override { return title_; }
    void setTopmost(bool topmost) override;
    bool isTopmost() const override { return topmost_; }
    void invalidate() override;
    void setEnabled(bool enabled) override;
    bool isEnabled() const override;
    SystemMenu& systemMenu() override { return systemMenu_; }
    void showMinimizedNoActivate() override;
    void beginMove() override;

private:
    bool acceptsUser() const;
    void requestOpen();
    void raiseOpenDialog();
    void showMenuAt(QPoint globalPosition);
    void placeInCorner();
    void updateTrayToolTip();
    void createTray();
    QMenu& trayMenu();

    WindowEvents* events_;
    std::string title_;
    bool topmost_ = false;
    bool placed_ = false;
    bool pinned_ = false;
    bool trayPending_ = false;
    QIcon trayIcon_;
    QString trayIconName_;
    SystemMenu systemMenu_ = SystemMenu::standard();
    std::unique_ptr<ReadoutWidget> readout_;
    std::unique_ptr<SystemMenuView> menuView_;
    std::unique_ptr<QMenu> trayMenu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    QString trayFigures_;
    std::function<void()> openHistory_;
};

}  // namespace platform
