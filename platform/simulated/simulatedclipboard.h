#pragma once

#include <optional>
#include <string>

#include "platform/clipboard.h"

namespace platform {

// A clipboard for tests: it holds text or nothing (or something that is not text).
class SimulatedClipboard final : public Clipboard {
public:
    bool hasText() const override { return text_.has_value(); }
    std::string text() const override { return text_.value_or(std::string()); }
    void setText(std::string_view text) override { text_ = std::string(text); }
    // Empties it, as a program that put a picture there would leave it for text.
    void clear() { text_.reset(); }

private:
    std::optional<std::string> text_;
};

}  // namespace platform
