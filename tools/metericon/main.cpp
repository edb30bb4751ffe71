// kx_metericon OUTPUT.png SIZE | kx_metericon OUTPUT.svg: the meter's clock face,
// green on black, as the tray shows it: a PNG drawn at SIZE pixels square, or the
// same drawing as a scalable SVG (on a 32-unit square) for the icon theme.
#include <QFile>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The face on a 32-unit square: a ring and two hands, green on black.
constexpr double kRing[] = {3.5, 3.5, 25, 25};  // x, y, width, height
constexpr double kHour[] = {16, 16, 16, 8};     // x1, y1, x2, y2
constexpr double kMinute[] = {16, 16, 22, 16};
constexpr double kPen = 3;

QByteArray svg() {
    const auto n = [](double v) { return QByteArray::number(v); };
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" "
           "viewBox=\"0 0 32 32\">\n"
           "  <title>Kronodex</title>\n"
           "  <rect width=\"32\" height=\"32\" fill=\"#000000\"/>\n"
           "  <g fill=\"none\" stroke=\"#00ff00\" stroke-width=\"" +
           n(kPen) + "\">\n    <ellipse cx=\"" + n(kRing[0] + kRing[2] / 2) + "\" cy=\"" +
           n(kRing[1] + kRing[3] / 2) + "\" rx=\"" + n(kRing[2] / 2) + "\" ry=\"" +
           n(kRing[3] / 2) + "\"/>\n    <line x1=\"" + n(kHour[0]) + "\" y1=\"" + n(kHour[1]) +
           "\" x2=\"" + n(kHour[2]) + "\" y2=\"" + n(kHour[3]) + "\"/>\n    <line x1=\"" +
           n(kMinute[0]) + "\" y1=\"" + n(kMinute[1]) + "\" x2=\"" + n(kMinute[2]) + "\" y2=\"" +
           n(kMinute[3]) + "\"/>\n  </g>\n</svg>\n";
}

QImage png(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0);
    painter.setPen(QPen(QColor(0, 255, 0), kPen));
    painter.drawEllipse(QRectF(kRing[0], kRing[1], kRing[2], kRing[3]));
    painter.drawLine(QPointF(kHour[0], kHour[1]), QPointF(kHour[2], kHour[3]));
    painter.drawLine(QPointF(kMinute[0], kMinute[1]), QPointF(kMinute[2], kMinute[3]));
    painter.end();
    return image;
}

bool endsWith(const char* text, const char* suffix) {
    const std::size_t a = std::strlen(text), b = std::strlen(suffix);
    return a >= b && std::strcmp(text + a - b, suffix) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const QString output = argc >= 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (argc == 2 && endsWith(argv[1], ".svg")) {
        QFile file(output);
        if (!file.open(QIODevice::WriteOnly) || file.write(svg()) < 0 || !file.flush()) {
            std::fprintf(stderr, "kx_metericon: cannot write %s\n", argv[1]);
            return 1;
        }
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: kx_metericon OUTPUT.png SIZE | kx_metericon OUTPUT.svg\n");
        return 2;
    }
    const int size = std::atoi(argv[2]);
    if (size < 16 || size > 512) {
        std::fprintf(stderr, "kx_metericon: a size from 16 to 512\n");
        return 2;
    }
    if (!png(size).save(output, "PNG")) {
        std::fprintf(stderr, "kx_metericon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
