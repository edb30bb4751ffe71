#pragma once

#include "platform/helpwindow.h"

namespace platform {

// A help window for tests: remembers whether it is open and counts the requests.
class RecordingHelpWindow final : public HelpWindow {
public:
    void showContents() override {
        open_ = true;
        ++contentsShown_;
    }
    void close() override {
        open_ = false;
        ++closeRequests_;
    }
    bool isOpen() const override { return open_; }

    int contentsShown() const { return contentsShown_; }
    int closeRequests() const { return closeRequests_; }

private:
    bool open_ = false;
    int contentsShown_ = 0;
    int closeRequests_ = 0;
};

}  // namespace platform
