#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {

// Turns SIGUSR1 (a `kronodex panel` asking the running meter for its control
// panel) into a call of `onRequest` on the event loop. Only one may exist at a
// time; while none does, the signal is ignored rather than ending the program.
class PanelRequestNotifier {
public:
    explicit PanelRequestNotifier(std::function<void()> onRequest);
    ~PanelRequestNotifier();
    PanelRequestNotifier(const PanelRequestNotifier&) = delete;
    PanelRequestNotifier& operator=(const PanelRequestNotifier&) = delete;

private:
    std::function<void()> onRequest_;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace platform
