#pragma once

#include <string>

namespace platform {

// Desktop alerts: a short message the user sees without any window of ours
// having to open. Never blocks and never fails visibly: where the desktop offers
// no notification service the face falls back to what it has.
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void notify(const std::string& summary, const std::string& body) = 0;
};

}  // namespace platform
