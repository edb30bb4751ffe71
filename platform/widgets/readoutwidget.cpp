/*
 * Paints a small frameless window and turns mouse input into moves, a menu request or an open
 * request. A left press stores where the window was grabbed, and a move far enough from there
 * starts the drag. The window system is asked to do the move first; if it declines, following_ is
 * set and mouseMoveEvent() moves the window itself until a release or a click, depending on the
 * mode.
 */
#include "platform/widgets/readoutwidget.h"

#include <algorithm>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "platform/widgets/qtpaintcanvas.h"

namespace platform {

namespace {

constexpr int kSecondLineTop = 20;  // where the second painted line starts
constexpr int kMargin = 2;

}  // namespace

ReadoutWidget::ReadoutWidget(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("readout"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Holds because paintEvent() fills the whole rectangle first; a gap there would show stale
    // pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    // Of a fixed size: a tiling desktop (sway) floats such a window instead of
    // giving it a whole tile, also where the window is a native Wayland one.
    setFixedSize(sizeHint());
}

void ReadoutWidget::setTitle(const QString& title) {
    title_ = title;
    setWindowTitle(title);
    // The width depends on the title, so the fixed size has to be worked out again.
    setFixedSize(sizeHint());
    update();
}

int ReadoutWidget::titleTop() const {
    return kSecondLineTop + fontMetrics().height() + kMargin;
}

// With a font 15 pixels high the title starts at 20 + 15 + 2 = 37 and the height is 37 + 15 + 2 =
// 54.
QSize ReadoutWidget::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    // Room for a balance of three-digit hours and for the whole title.
    const int width = std::max(metrics.horizontalAdvance(QStringLiteral("000:00")),
                               metrics.horizontalAdvance(title_));
    return {width + 2 * kMargin, titleTop() + metrics.height() + kMargin};
}

void ReadoutWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setFont(font());
    if (events_) {
        QtPaintCanvas canvas(painter);
        events_->paint(canvas);
    }
    // Set after the events have painted, so the title does not depend on the pen they left.
    // Without events just the black face and the title appear.
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, titleTop(), width(), fontMetrics().height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title_);
}

void ReadoutWidget::mousePressEvent(QMouseEvent* event) {
    // The click that ends the move is used up here, so it neither opens the menu nor starts a
    // drag.
    if (following_ == Follow::UntilClick) {
        stopFollowing();
        return;
    }
    if (event->button() == Qt::RightButton) {
        emit menuRequested(event->globalPosition().toPoint());
        return;
    }
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        pressOffset_ = event->position().toPoint();
    }
}

void ReadoutWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint global = event->globalPosition().toPoint();
    if (following_ != Follow::No) {
        // Keeps the grabbed point under the cursor: with the cursor at (500, 300) and an offset of
        // (12, 8) the window goes to (488, 292).
        move(global - pressOffset_);
        return;
    }
    // A shorter movement still counts as part of a click, so a slightly shaky double click does
    // not drag the window.
    if (!pressed_ || (event->position().toPoint() - pressOffset_).manhattanLength() <
                         QApplication::startDragDistance()) {
        return;
    }
    pressed_ = false;
    // Frameless: the window system moves it when it can, else it follows the mouse.
    if (!windowHandle() || !windowHandle()->startSystemMove()) {
        follow(Follow::WhileHeld, pressOffset_);
        move(global - pressOffset_);
    }
}

void ReadoutWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = false;
        if (following_ == Follow::WhileHeld) {
            stopFollowing();
        }
    }
}

void ReadoutWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Moving with the second press still held must not start a drag.
        pressed_ = false;
        emit openRequested();
    }
}

void ReadoutWidget::beginMove() {
    if (windowHandle() && windowHandle()->startSystemMove()) {
        return;
    }
    // The cursor may be outside the window here; the offset keeps that distance, so the window
    // does not jump. No button is held, so the grab is needed to receive moves and the final click
    // from anywhere.
    follow(Follow::UntilClick, mapFromGlobal(QCursor::pos()));
    grabMouse();
}

void ReadoutWidget::follow(Follow how, QPoint grabOffset) {
    following_ = how;
    pressOffset_ = grabOffset;
    // Without tracking, move events arrive only while a button is down, and UntilClick would never
    // follow.
    setMouseTracking(true);
}

void ReadoutWidget::stopFollowing() {
    following_ = Follow::No;
    setMouseTracking(false);
    // Only beginMove() grabs the mouse explicitly; after a WhileHeld drag there is normally
    // nothing to release.
    if (mouseGrabber() == this) {
        releaseMouse();
    }
}

}  // namespace platform
