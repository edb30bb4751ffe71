#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

#include "platform/appwindow.h"

namespace platform {

// The meter's small frameless readout: a black face that its events paint
// (two lines of the default font, at y = 1 and y = 20) with
// the window title written under them. The left button drags it.
class ReadoutWidget final : public QWidget {
    Q_OBJECT

public:
    explicit ReadoutWidget(QWidget* parent = nullptr);

    void setEvents(WindowEvents* events) { events_ = events; }
    void setTitle(const QString& title);
    // Follows the mouse until the next click, where the window system cannot move it.
    void beginMove();
    QSize sizeHint() const override;
    // The top of the title, under the two painted lines.
    int titleTop() const;

signals:
    void openRequested();
    void menuRequested(QPoint globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // How the window follows the mouse where the window system cannot move it.
    enum class Follow { No, WhileHeld, UntilClick };
    void follow(Follow how, QPoint grabOffset);
    void stopFollowing();

    WindowEvents* events_ = nullptr;
    QString title_;
    QPoint pressOffset_;
    bool pressed_ = false;
    Follow following_ = Follow::No;
};

}  // namespace platform
