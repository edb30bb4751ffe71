/*
 * Appends the summary and body of each alert to a public vector in call order, which a test may
 * read or empty directly.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/notifier.h"

namespace platform {

// Records every alert, for tests.
class RecordingNotifier final : public Notifier {
public:
    struct Alert {
        std::string summary;
        std::string body;
    };
    void notify(const std::string& summary, const std::string& body) override {
        alerts.push_back({summary, body});
    }
    std::vector<Alert> alerts;
};

}  // namespace platform
