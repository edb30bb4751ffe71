#pragma once

// Where a dialog template's controls lie on a window made from it, for tests
// that click them from outside the program (through XTEST) and so cannot ask
// the widgets.

#include <optional>

#include "platform/dialog.h"

namespace testsupport {

struct PixelRectangle {
    int x = 0, y = 0, width = 0, height = 0;
};

namespace detail {

// a × b / c rounded half away from zero, as the dialog units of the widgets face.
inline int mulDivRounded(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    return static_cast<int>(product >= 0 ? (product + c / 2) / c : (product - c / 2) / c);
}

// The base unit that turns `units` into `pixels` with mulDivRounded(units, base,
// divisor), or 0 when none does.
inline int baseUnitFor(int units, int pixels, int divisor) {
    for (int base = 1; base <= 200; ++base) {
        if (mulDivRounded(units, base, divisor) == pixels) {
            return base;
        }
    }
    return 0;
}

}  // namespace detail

// The rectangle, in pixels of a window `windowWidth` × `windowHeight` made from
// `dialogTemplate` (without a menu bar, whose height is not in the template),
// of the template's first control `id`, as the widgets face places it: the
// dialog font's base units are those that give the window its size, and each
// edge and length is converted and rounded alone. None when there is no such
// control or the size fits no base units.
inline std::optional<PixelRectangle> ControlPixels(const platform::DialogTemplate& dialogTemplate,
                                                   int id, int windowWidth, int windowHeight) {
    const int baseWidth = detail::baseUnitFor(dialogTemplate.width, windowWidth, 4);
    const int baseHeight = detail::baseUnitFor(dialogTemplate.height, windowHeight, 8);
    if (baseWidth == 0 || baseHeight == 0 || !dialogTemplate.menu.popups.empty()) {
        return std::nullopt;
    }
    for (const platform::ControlTemplate& control : dialogTemplate.controls) {
        if (control.id == id) {
            return PixelRectangle{detail::mulDivRounded(control.x, baseWidth, 4),
                                  detail::mulDivRounded(control.y, baseHeight, 8),
                                  detail::mulDivRounded(control.width, baseWidth, 4),
                                  detail::mulDivRounded(control.height, baseHeight, 8)};
        }
    }
    return std::nullopt;
}

}  // namespace testsupport
