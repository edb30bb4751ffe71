#pragma once

#include <csignal>
#include <functional>

#include "platform/qt/signalnotifier.h"

namespace platform {

// Turns SIGUSR1 (a `kronodex panel` asking the running meter for its control
// panel) into a call of `onRequest` on the event loop. Only one may exist at a
// time; while none does, the signal is ignored rather than ending the program.
class PanelRequestNotifier {
public:
    explicit PanelRequestNotifier(std::function<void()> onRequest)
        : signals_({SIGUSR1}, SIG_IGN, "requests of the control panel", std::move(onRequest)) {}

private:
    SignalNotifier signals_;
};

}  // namespace platform
