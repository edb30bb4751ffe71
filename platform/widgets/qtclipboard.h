#pragma once

#include "platform/clipboard.h"

namespace platform {

// The desktop's clipboard through QClipboard.
class QtClipboard final : public Clipboard {
public:
    bool hasText() const override;
    std::string text() const override;
    void setText(std::string_view text) override;
};

}  // namespace platform
