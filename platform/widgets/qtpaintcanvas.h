#pragma once

#include <QColor>

#include "platform/appwindow.h"

class QPainter;

namespace platform {

// A PaintCanvas drawing with a QPainter in its current font. Like the classic
// device context, text is drawn on its background colour (opaque), and the
// colours start as black text on white.
class QtPaintCanvas final : public PaintCanvas {
public:
    explicit QtPaintCanvas(QPainter& painter);

    void setBackgroundColor(Rgb color) override;
    void setTextColor(Rgb color) override;
    void textOut(int x, int y, std::string_view text) override;

private:
    QPainter& painter_;
    QColor background_ = Qt::white;
    QColor text_ = Qt::black;
};

}  // namespace platform
