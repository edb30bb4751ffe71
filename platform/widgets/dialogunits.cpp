#include "platform/widgets/dialogunits.h"

#include <algorithm>

#include <QFontDatabase>
#include <QFontMetrics>

namespace platform {

namespace {

// a × b / c rounded half away from zero, like the platform's MulDiv.
int mulDivRounded(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average width of the 52 letters, rounded: the platform's dialog base unit.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    baseWidth_ = (letters / 26 + 1) / 2;
    baseHeight_ = metrics.height();
}

namespace {

// The classic dialog faces are bitmap fonts whose smallest size is 8 point: a
// template asking for less ("Helv" 6) is drawn, and measured, at 8 point.
int dialogPointSize(const QString& family, int pointSize) {
    constexpr int kSmallestBitmapSize = 8;
    const bool bitmapFace =
        family.compare(QLatin1String("Helv"), Qt::CaseInsensitive) == 0 ||
        family.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0;
    if (pointSize <= 0) {
        return kSmallestBitmapSize;
    }
    return bitmapFace ? std::max(pointSize, kSmallestBitmapSize) : pointSize;
}

}  // namespace

QFont DialogUnits::dialogFont(const std::string& family, int pointSize) {
    const QString name = QString::fromStdString(family);
    const int size = dialogPointSize(name, pointSize);
    if (!name.isEmpty() && QFontDatabase::hasFamily(name)) {
        QFont font(name);
        font.setPointSize(size);
        return font;
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(size);
    return font;
}

int DialogUnits::toPixelsX(int units) const {
    return mulDivRounded(units, baseWidth_, 4);
}

int DialogUnits::toPixelsY(int units) const {
    return mulDivRounded(units, baseHeight_, 8);
}

QRect DialogUnits::toPixels(int x, int y, int width, int height) const {
    return QRect(toPixelsX(x), toPixelsY(y), toPixelsX(width), toPixelsY(height));
}

}  // namespace platform
