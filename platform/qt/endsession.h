#pragma once

#include <csignal>
#include <functional>

#include "platform/qt/signalnotifier.h"

namespace platform {

// Turns SIGTERM, SIGHUP and SIGINT (the end of the user's session, or a
// `kronodex quit`) into a call of `onEnd` on the event loop, where it is safe to
// save and log. Only one may exist at a time; without it (or when it cannot
// watch) the signals end the program as they do by default.
class EndSessionNotifier {
public:
    explicit EndSessionNotifier(std::function<void()> onEnd)
        : signals_({SIGTERM, SIGHUP, SIGINT}, SIG_DFL, "the end of the session", std::move(onEnd)) {
    }

private:
    SignalNotifier signals_;
};

}  // namespace platform
