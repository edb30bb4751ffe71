#pragma once

#include <map>
#include <memory>

#include <QObject>
#include <QTimer>

#include "platform/timers.h"

namespace platform {

// Timers and posted messages on Qt's event loop. Timers fire in nested loops
// (QDialog::exec) too, which the program relies on while a dialog is open.
class QtTimerHost final : public TimerHost {
public:
    QtTimerHost();
    ~QtTimerHost() override;

    void setTarget(MessageTarget* target) override { target_ = target; }
    bool setTimer(unsigned id, unsigned periodMs) override;
    void killTimer(unsigned id) override;
    bool timerActive(unsigned id) const override;
    void postMessage(unsigned message, WParam wParam, LParam lParam) override;
    void postQuit(int exitCode) override;

private:
    MessageTarget* target_ = nullptr;
    QObject context_;
    std::map<unsigned, std::unique_ptr<QTimer>> timers_;
};

}  // namespace platform
