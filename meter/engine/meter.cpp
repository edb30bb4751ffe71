#include "meter/engine/meter.h"

#include <algorithm>
#include <cstdlib>

#include "meter/engine/billingmonth.h"
#include "meter/engine/detection.h"
#include "meter/engine/modemprobe.h"
#include "meter/engine/recovery.h"
#include "meter/engine/sessionclock.h"
#include "meter/engine/sessionlog.h"
#include "meter/engine/settingkeys.h"
#include "meter/engine/settingsfile.h"
#include "meter/engine/showmessage.h"
#include "platform/appwindow.h"
#include "platform/diagnostics.h"
#include "platform/messagebox.h"
#include "platform/notifications.h"
#include "platform/profile.h"
#include "platform/timers.h"

namespace meter {

using namespace platform;

namespace {
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kRed{255, 0, 0};
}  // namespace

Meter::Meter(MeterServices services) : sys(services) {}

void Meter::ShowMessage(const std::string& caption, const std::string& text) {
    if (!EndOfSessionRunning()) {
        meter::ShowMessage(sys.boxes, caption.c_str(), "%s", text.c_str());
        return;
    }
    std::string line;
    for (const char c : text) {
        if (c != '\n') {
            line += c;
        } else if (!line.empty() && line.back() != ' ') {
            line += ' ';
        }
    }
    platform::ReportFailure(line);
    if (sys.notifications) {
        sys.notifications->notify(caption, text);
    }
}

void Meter::addListener(MeterListener& listener) {
    if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end()) {
        listeners_.push_back(&listener);
    }
}

void Meter::removeListener(MeterListener& listener) {
    std::erase(listeners_, &listener);
}

// Each listener hears the event in the order of registration. A copy is walked,
// so that a listener may leave while it hears.
template <typename Event>
void Meter::tellListeners(Event&& event) {
    const std::vector<MeterListener*> listening = listeners_;
    for (MeterListener* listener : listening) {
        event(*listener);
    }
}

void Meter::announceCounters() {
    tellListeners([this](MeterListener& l) { l.countersChanged(counters); });
}

void Meter::announceConnection(ConnectionShown state) {
    tellListeners([state](MeterListener& l) { l.connectionChanged(state); });
}

void Meter::announceAddressSought(const std::string& hostName) {
    tellListeners([&hostName](MeterListener& l) { l.addressSought(hostName); });
}

void Meter::announceAddress(const std::string& hostName, const std::string& address) {
    tellListeners([&](MeterListener& l) { l.addressChanged(hostName, address); });
}

void Meter::announceCharging(bool charged) {
    tellListeners([charged](MeterListener& l) { l.chargingChanged(charged); });
}

void Meter::announceClockTick(platform::CalendarTime now) {
    tellListeners([now](MeterListener& l) { l.clockTicked(now); });
}

void Meter::announceRefresh() {
    tellListeners([](MeterListener& l) { l.refreshRequested(); });
}

void Meter::announceSessionEnding() {
    tellListeners([](MeterListener& l) { l.sessionEnding(); });
}

void Meter::SetTitle(const std::string& title) {
    sys.window.setTitle(title);
}

long Meter::MeterWndProc(unsigned message, WParam wParam, LParam lParam) {
    switch (message) {
        case WM_CREATE:
            OnCreate();
            break;
        case WM_CLOSE:
            return OnCloseRequest();
        case WM_QUERYENDSESSION:
            return OnQueryEndSession();
        case WM_TIMER:
            if (wParam == kClockTimer) {
                sessionClock_.OnClockTick();
            } else if (wParam == kDetectTimer) {
                detection_.OnDetectTick();
            } else if (wParam == kSeekTimer) {
                detection_.OnSeekTick();
            }
            break;
        case kLookupReply:
            detection_.OnLookupReply(wParam, lParam);
            break;
        case kOpenMainDisplay:
            OpenMainDisplay();
            break;
        default:
            break;
    }
    return 0;
}

long Meter::OnCloseRequest() {
    if (starting_) {
        DeferClose(false);
        return 0;
    }
    return OnClose();
}

long Meter::OnQueryEndSession() {
    if (starting_) {
        DeferClose(true);
        return 1;
    }
    endingSession_ = true;
    OnCloseRequest();
    return 1;
}

void Meter::OnQueryOpen() {
    sys.timers.postMessage(kOpenMainDisplay, 0, 0);
}

bool Meter::OnSystemCommand(unsigned command) {
    if (command == kCommandAbout) {
        if (runAbout) {
            runAbout(*this);
        }
        return true;
    }
    if (command == kCommandStatus) {
        if (runStatus) {
            runStatus(*this);
        }
        return true;
    }
    if (command == kCommandHistory) {
        if (runHistory) {
            runHistory(*this);
        }
        return true;
    }
    if (command == kCommandStayOnTop) {
        ToggleStayOnTop();
    }
    return false;
}

void Meter::OnCreate() {
    starting_ = true;
    WriteProfileLong(settingkeys::hwnd, sys.processId);
    titleDisplay_ = sys.titleDisplay;

    LoadStartupOptions(settings);
    CheckBillingPeriod(*this);

    if (closeRequested_) {
        // Closing: the port stays as stored, the search is left to the next start.
        settings.nComPort = ReadProfileInt16(settingkeys::nComPort);
    } else if (!ReadsCarrierLine(settings)) {
        // The search serves the carrier test alone: without it nothing is probed
        // and nothing asked; the port stays as stored for when it is turned on.
        SweepComPorts(sys.serial, portStatus);
        settings.nComPort = ReadProfileInt16(settingkeys::nComPort);
    } else {
        settings.nComPort = static_cast<std::int16_t>(
            StartupModemSearch(sys.serial, sys.clock, sys.boxes, portStatus));
    }

    settings.StayOnTop = ReadProfileInt16(settingkeys::StayOnTop);
    if (settings.StayOnTop) {
        topmostNow = 1;
        sys.window.setTopmost(true);
    }
    settings.portIndex = settings.nComPort - 1;
    ChangeSystemMenu();

    CheckInterruptedSession(*this);

    sessionClock_.Reset();
    connected_ = false;
    endingSession_ = false;
    detection_.Reset();
    starting_ = false;
    if (closeRequested_) {
        endingSession_ = closeEndsSession_;
        OnClose();
        if (!closed_) {
            closeRequested_ = false;  // the user declined: run on
            StartTimers();
        }
        return;
    }
    StartTimers();
}

// A close asked for during start-up waits for its end. The end of the session
// cannot wait for the user: what start-up shows is ended at once (the notices
// as if read, a window waiting for an answer as unanswered; the recovery is
// then logged off at its estimate as "&Ok" would) and the rest of start-up
// runs without showing anything, searching no modem.
void Meter::DeferClose(bool endOfSession) {
    closeRequested_ = true;
    if (!endOfSession) {
        return;  // the user's own close asks its question once start-up is done
    }
    closeEndsSession_ = true;
    sys.boxes.dismissAll();
    announceSessionEnding();
}

void Meter::StartTimers() {
    const bool clock = sys.timers.setTimer(kClockTimer, kClockPeriodMs);
    const bool detect = sys.timers.setTimer(kDetectTimer, 1000);
    if (!clock || !detect) {
        sys.boxes.show(true, "No More Timers Left!", "Message Internet Tickwork",
                       MB_OK | MB_ICONEXCLAMATION);
    }
}

void Meter::ChangeSystemMenu() {
    SystemMenu& menu = sys.window.systemMenu();
    menu.removeCommand(SC_MINIMIZE);
    menu.setText(SC_RESTORE, "&Restore (Main Screen)");
    menu.setText(SC_MAXIMIZE, "&Open (Maximize)");
    menu.insertSeparatorAt(3);
    menu.append(kCommandStayOnTop, "&Stay On Top");
    menu.insertSeparatorAt(9);
    menu.append(kCommandStatus, "S&tatus...");
    if (runHistory) {
        menu.append(kCommandHistory, "&History\xE2\x80\xA6");
    }
    menu.insertSeparatorAt(11);
    menu.append(kCommandAbout, "&About Kronodex\xC2\xA9 ...");
}

long Meter::OnClose() {
    if (closed_) {
        return 0;
    }
    if (!endingSession_) {
        const int answer =
            sys.boxes.show(true, "Your Internet Sessions will no longer be logged!\nClose anyway?",
                           "Warning", MB_YESNO | MB_ICONEXCLAMATION);
        if (answer == IDNO || closed_) {
            return closed_ ? 0 : 1;
        }
    }
    closed_ = true;
    bool sessionLoggedOff = true;
    if (connected_) {
        sessionLoggedOff = LogSessionEvent(*this, sessionClock_.CountLastTick(), false);
        connected_ = false;
    } else {
        sessionLoggedOff = WriteOwedEntries(*this, sys.clock.now());  // an earlier LOGOFF
    }
    sys.timers.killTimer(kClockTimer);
    sys.timers.killTimer(kDetectTimer);
    sys.timers.killTimer(kSeekTimer);
    if (suspendedStayOnTop >= 0) {
        settings.StayOnTop = suspendedStayOnTop;
    }
    SaveAtClose(settings, counters, sessionLoggedOff);
    sys.timers.postQuit(0);
    return 0;
}

void Meter::OnPaint(PaintCanvas& canvas) {
    const HmsTime& first =
        settings.ShowPresent == 1 ? counters.presentSession : counters.dailySession;
    canvas.setBackgroundColor(kBlack);
    canvas.setTextColor(kGreen);
    canvas.textOut(0, 1, FormatHm(first.hours, first.minutes));
    if (counters.DebitMode == 1) {
        canvas.setTextColor(kRed);
    }
    canvas.textOut(
        0, 20, FormatHm(std::abs(counters.monthlyBalance.hours), counters.monthlyBalance.minutes));
}

void Meter::OnInitMenu() {
    SystemMenu& menu = sys.window.systemMenu();
    const bool sessionOnly = topmostNow && !settings.StayOnTop;
    menu.setText(kCommandStayOnTop, sessionOnly ? "&Stay On Top (Session Only)" : "&Stay On Top");
    menu.setChecked(kCommandStayOnTop, topmostNow != 0);
}

void Meter::ToggleStayOnTop() {
    SystemMenu& menu = sys.window.systemMenu();
    if (!topmostNow) {
        topmostNow = 1;
        settings.StayOnTop = 1;
        sys.window.setTopmost(true);
        menu.setChecked(kCommandStayOnTop, true);
    } else {
        topmostNow = 0;
        settings.StayOnTop = 0;
        menu.setChecked(kCommandStayOnTop, false);
        sys.window.setTopmost(false);
    }
    menu.setText(kCommandStayOnTop, "&Stay On Top");
}

void Meter::OpenMainDisplay() {
    if (mainDisplayOpen_) {
        return;
    }
    mainDisplayOpen_ = true;
    sessionClock_.TellChargingAgain();
    sys.timers.killTimer(kClockTimer);
    sys.timers.setTimer(kClockTimer, kClockPeriodOpenMs);
    sys.window.setEnabled(false);
    if (runMainDisplay) {
        runMainDisplay(*this);
    }
    sys.window.setEnabled(true);
    if (!closed_) {
        sys.timers.killTimer(kClockTimer);
        sys.timers.setTimer(kClockTimer, kClockPeriodMs);
    }
    mainDisplayOpen_ = false;
}

}  // namespace meter
