// Draws the pictures of the main display's About button, up (1125) and pressed
// (3125). The PNG files are committed; this program only makes them again after
// a change.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

const QColor kFaceLight(236, 236, 236);
const QColor kFaceDark(196, 196, 196);
const QColor kReadoutGreen(0, 200, 0);

// The meter's clock face: black, a green ring, the hands at ten past ten.
void drawClock(QPainter& painter, QPointF centre, qreal radius) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(centre, radius, radius);
    painter.setPen(QPen(kReadoutGreen, radius * 0.16));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius * 0.78, radius * 0.78);
    painter.setPen(QPen(kReadoutGreen, radius * 0.14, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre, centre + QPointF(-radius * 0.38, -radius * 0.22));
    painter.drawLine(centre, centre + QPointF(radius * 0.30, -radius * 0.48));
}

// A bevelled button face; pressed, the light and the shade change places and
// the content moves down and to the right by a pixel.
QImage drawAboutButton(int size, bool pressed) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(0.5, 0.5, size - 1.0, size - 1.0);
    QLinearGradient face(outer.topLeft(), outer.bottomRight());
    face.setColorAt(0, pressed ? kFaceDark : kFaceLight);
    face.setColorAt(1, pressed ? kFaceLight : kFaceDark);
    painter.setPen(QPen(QColor(90, 90, 90), 1));
    painter.setBrush(face);
    painter.drawRoundedRect(outer, 4, 4);
    const QRectF inner = outer.adjusted(2, 2, -2, -2);
    painter.setPen(QPen(pressed ? QColor(130, 130, 130) : Qt::white, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, 3, 3);

    const qreal shift = pressed ? 1.0 : 0.0;
    const QPointF centre(size / 2.0 + shift, size / 2.0 - 1 + shift);
    drawClock(painter, centre, size * 0.30);
    // The information badge: a blue disc with a white "i".
    const QPointF badge(size * 0.74 + shift, size * 0.74 + shift);
    const qreal r = size * 0.17;
    painter.setPen(QPen(Qt::white, 1.2));
    painter.setBrush(QColor(30, 80, 200));
    painter.drawEllipse(badge, r, r);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(badge + QPointF(0, -r * 0.50), r * 0.17, r * 0.17);
    painter.drawRoundedRect(QRectF(badge.x() - r * 0.14, badge.y() - r * 0.20, r * 0.28, r * 0.75),
                            1, 1);
    return image;
}

bool save(const QImage& image, const QDir& dir, const char* name) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "drawpictures: cannot write %s\n", path.toLocal8Bit().constData());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: drawpictures DIRECTORY\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    constexpr int kButtonSize = 56;
    const bool ok = save(drawAboutButton(kButtonSize, false), dir, "1125.png") &&
                    save(drawAboutButton(kButtonSize, true), dir, "3125.png");
    return ok ? 0 : 1;
}
