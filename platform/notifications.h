#pragma once

#include <string_view>

namespace platform {

// How pressing a notification is: the desktop may show a critical one until it
// is dismissed, and a low one quietly.
enum class Urgency { Low = 0, Normal = 1, Critical = 2 };

// Desktop notifications: a passing message that asks nothing of the user and
// blocks nothing, for what must be said when no box may wait (the end of the
// session). Where the desktop has no notification service, nothing is shown.
class Notifications {
public:
    virtual ~Notifications() = default;
    virtual void notify(std::string_view summary, std::string_view body,
                        Urgency urgency = Urgency::Normal) = 0;
};

}  // namespace platform
