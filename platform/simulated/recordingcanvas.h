#pragma once

#include <string>
#include <vector>

#include "platform/appwindow.h"

namespace platform {

// A PaintCanvas for tests that records each text drawn with the colours then in
// force (black on white until set, like the Qt face).
class RecordingCanvas final : public PaintCanvas {
public:
    struct TextOut {
        int x;
        int y;
        std::string text;
        Rgb textColor;
        Rgb backgroundColor;
        friend bool operator==(const TextOut&, const TextOut&) = default;
    };

    void setBackgroundColor(Rgb color) override { background_ = color; }
    void setTextColor(Rgb color) override { text_ = color; }
    void textOut(int x, int y, std::string_view text) override {
        drawn_.push_back({x, y, std::string(text), text_, background_});
    }

    const std::vector<TextOut>& drawn() const { return drawn_; }

private:
    Rgb background_{255, 255, 255};
    Rgb text_{0, 0, 0};
    std::vector<TextOut> drawn_;
};

}  // namespace platform
