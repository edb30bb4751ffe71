#pragma once

#include <string>

#include <QFont>
#include <QRect>

namespace platform {

// Converts a dialog template's dialog units to pixels for one dialog font, as the
// original platform does: x = units × average character width / 4, y = units ×
// character height / 8, each product rounded to the nearest pixel.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    // The template's font; a sans font of the same point size when the family is
    // not installed (templates name "MS Sans Serif" and "Helv"). Those two bitmap
    // faces come in 8 point and larger, so a smaller size is raised to 8.
    static QFont dialogFont(const std::string& family, int pointSize);

    int baseWidth() const { return baseWidth_; }
    int baseHeight() const { return baseHeight_; }
    int toPixelsX(int units) const;
    int toPixelsY(int units) const;
    QRect toPixels(int x, int y, int width, int height) const;

private:
    int baseWidth_;
    int baseHeight_;
};

}  // namespace platform
