#pragma once

#include <string>
#include <string_view>

namespace platform {

// The desktop's clipboard, for text.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual bool hasText() const = 0;
    virtual std::string text() const = 0;  // UTF-8; "" when it holds no text
    virtual void setText(std::string_view text) = 0;
};

}  // namespace platform
