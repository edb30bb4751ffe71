#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

namespace platform {

// Turns signals into a call of `onSignal` on the event loop, where it is safe to
// do real work: the handler only writes a byte to a pipe that a socket notifier
// reads. One notifier at a time per signal. While the pipe cannot be made, and
// once the notifier is gone, the signals take `unwatched` (SIG_DFL or SIG_IGN);
// `what` names what is watched in the message of such a failure.
class SignalNotifier {
public:
    SignalNotifier(std::initializer_list<int> watched, void (*unwatched)(int),
                   const std::string& what, std::function<void()> onSignal);
    ~SignalNotifier();
    SignalNotifier(const SignalNotifier&) = delete;
    SignalNotifier& operator=(const SignalNotifier&) = delete;

private:
    void setAction(void (*handler)(int)) const;

    std::vector<int> signals_;
    void (*unwatched_)(int);
    std::function<void()> onSignal_;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace platform
