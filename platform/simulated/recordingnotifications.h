/*
 * Copies the summary and body views into strings of its own and keeps them with the urgency in
 * call order, so a test can read them after the caller's buffers are gone.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/notifications.h"

namespace platform {

// Notifications for tests: each one is recorded.
class RecordingNotifications final : public Notifications {
public:
    struct Shown {
        std::string summary;
        std::string body;
        Urgency urgency = Urgency::Normal;
    };
    void notify(std::string_view summary, std::string_view body, Urgency urgency) override {
        shown_.push_back({std::string(summary), std::string(body), urgency});
    }
    const std::vector<Shown>& shown() const { return shown_; }

private:
    std::vector<Shown> shown_;
};

}  // namespace platform
