#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {

// Turns SIGTERM, SIGHUP and SIGINT (the end of the user's session, or a
// `kronodex quit`) into a call of `onEnd` on the event loop, where it is safe to
// save and log. Only one may exist at a time.
class EndSessionNotifier {
public:
    explicit EndSessionNotifier(std::function<void()> onEnd);
    ~EndSessionNotifier();
    EndSessionNotifier(const EndSessionNotifier&) = delete;
    EndSessionNotifier& operator=(const EndSessionNotifier&) = delete;

private:
    std::function<void()> onEnd_;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace platform
