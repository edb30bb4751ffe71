#include "meter/app/meterapp.h"

#include <pthread.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSessionManager>
#include <QTimer>

#include "meter/app/commandline.h"
#include "meter/app/logplace.h"
#include "meter/app/statusfilewriter.h"
#include "meter/app/trayfigures.h"
#include "meter/app/windowsystem.h"
#include "meter/engine/assemblemeter.h"
#include "meter/engine/detectionmethods.h"
#include "meter/engine/meter.h"
#include "meter/engine/meterwindowevents.h"
#include "meter/engine/sessionlog.h"
#include "meter/engine/settingkeys.h"
#include "meter/engine/settingsfile.h"
#include "meter/historywindow/historywindow.h"
#include "meter/panel/controlpanel.h"
#include "meter/report/reportcommand.h"
#include "meter/report/reportinput.h"
#include "meter/report/statuscommand.h"
#include "platform/asciitext.h"
#include "platform/clock.h"
#include "platform/diagnostics.h"
#include "platform/directories.h"
#include "platform/posix/instance.h"
#include "platform/posix/linuxnetworkinterfaces.h"
#include "platform/posix/linuxsysteminfo.h"
#include "platform/posix/posixserialports.h"
#include "platform/posix/versionlibraryreader.h"
#include "platform/profile.h"
#include "platform/qt/dbusnotifications.h"
#include "platform/qt/endsession.h"
#include "platform/qt/nmconnections.h"
#include "platform/qt/panelrequest.h"
#include "platform/qt/qthostlookup.h"
#include "platform/qt/qttimerhost.h"
#include "platform/widgets/qtappwindow.h"
#include "platform/widgets/qtdialoghost.h"
#include "platform/widgets/qthelpwindow.h"
#include "platform/widgets/qtmessageboxes.h"
#include "platform/widgets/readoutwidget.h"
#include "platform/x11/x11display.h"
#include "platform/x11/x11windows.h"

namespace meter {

namespace {

constexpr const char* kProgramName = "kronodex";

// How long `kronodex quit` waits for the meter to save and end.
constexpr int kQuitWaitMilliseconds = 30000;

// Holds back SIGTERM, SIGHUP and SIGINT (a logout, `kronodex quit`, Ctrl+C) and
// SIGUSR1 (`kronodex panel`) from the moment the instance lock is held until the
// meter's own handlers for them are in place; one that arrives meanwhile is
// delivered then, not lost, and the default action never ends a meter half-way
// through its start.
class EndRequestsHeld {
public:
    EndRequestsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int s : {SIGTERM, SIGHUP, SIGINT, SIGUSR1}) {
            sigaddset(&held, s);
        }
        ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~EndRequestsHeld() { release(); }
    EndRequestsHeld(const EndRequestsHeld&) = delete;
    EndRequestsHeld& operator=(const EndRequestsHeld&) = delete;
    void release() {
        if (held_) {
            held_ = false;
            ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
        }
    }

private:
    sigset_t previous_{};
    bool held_ = true;
};

// A program without a display would otherwise abort inside Qt with a core dump;
// say what is wrong in one line and end with a failure status instead. The first
// warning Qt gives while it looks for a display names the cause best.
QString firstDisplayWarning;

void FailWithoutDisplay(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg && firstDisplayWarning.isEmpty()) {
        firstDisplayWarning = message.section('\n', 0, 0);
    }
    if (type == QtFatalMsg) {
        const QString reason =
            firstDisplayWarning.isEmpty() ? message.section('\n', 0, 0) : firstDisplayWarning;
        std::fprintf(stderr, "kronodex: cannot open a display: %s\n",
                     reason.toLocal8Bit().constData());
        std::fflush(stderr);
        ::_exit(1);
    }
}

// A display server that dies (the X server killed, Xwayland crashing, a desktop
// session ending without its session manager) makes Qt say so and end the
// program at once. The meter closes first, as at the end of the session: the
// session's LOGOFF, the counters and the cleared mark reach the files.
MeterProgram* programToClose = nullptr;
QtMessageHandler qtMessages = nullptr;

void CloseOnALostDisplay(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
    if (qtMessages) {
        qtMessages(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    }
    const bool lost = message.startsWith(QLatin1String("The X11 connection broke")) ||
                      message.startsWith(QLatin1String("The Wayland connection broke"));
    if (lost && programToClose) {
        MeterProgram* program = std::exchange(programToClose, nullptr);
        program->EndSession();
    }
}

bool DisplayNamed() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            return true;
        }
    }
    return false;
}

// COM1..COM4 may be pointed at other devices with Comm Port/Device1..Device4.
platform::PosixSerialPorts::Devices SerialDevices() {
    auto devices = platform::PosixSerialPorts::defaultDevices();
    static_assert(std::size(settingkeys::Device) == std::tuple_size_v<decltype(devices)>);
    for (std::size_t n = 0; n < devices.size(); ++n) {
        devices[n] = ReadProfileText(settingkeys::Device[n], devices[n]);
    }
    return devices;
}

// How the meter's notifications name it: its icon and its desktop entry, both
// "kronodex" as the package installs them.
platform::DBusNotifications::Sender Sender() {
    return {QStringLiteral("Kronodex"), QStringLiteral("kronodex"), QStringLiteral("kronodex")};
}

// The network interfaces, whose netlink socket is opened at the first question
// (the first detection tick), not while the readout is still to be shown.
class LazyNetworkInterfaces final : public platform::NetworkInterfaces {
public:
    std::vector<platform::NetworkInterface> list() override { return real().list(); }
    std::string defaultRouteInterface() override { return real().defaultRouteInterface(); }

private:
    platform::LinuxNetworkInterfaces& real() {
        if (!real_) {
            real_.emplace();
        }
        return *real_;
    }
    std::optional<platform::LinuxNetworkInterfaces> real_;
};

// Qt's tray icon asks the session bus for a StatusNotifier host, and where no bus
// is named libdbus would start one ("autolaunch" through dbus-launch). The meter
// never starts a bus: it names the one there is, or the per-user socket where one
// would be, whose absence fails at once.
void NameTheSessionBus() {
    const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (named && *named) {
        return;
    }
    const std::string found = platform::SessionBusAddress();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string address = !found.empty() ? found
                                : runtime && runtime[0] == '/'
                                    ? "unix:path=" + std::string(runtime) + "/bus"
                                    : "unix:path=/run/user/" + std::to_string(::getuid()) + "/bus";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

}  // namespace

struct MeterProgram::Faces {
    platform::SystemClock clock;
    platform::QtTimerHost timers;
    platform::QtAppWindow window;
    platform::QtMessageBoxes boxes{&window.readout()};
    platform::QtDialogHost dialogs{&window.readout()};
    platform::PosixSerialPorts serial{SerialDevices()};
    platform::X11Windows topWindows;
    LazyNetworkInterfaces interfaces;
    platform::NmConnections connections;  // reaches the system bus only when asked
    platform::QtHostLookup hosts{interfaces};
    platform::QtHelpWindow help{QUrl(QStringLiteral("qrc:/help/contents.html")),
                                QStringLiteral("Kronodex\u00A9 Help")};
    platform::LinuxSystemInfo systemInfo;
    platform::VersionLibraryReader versions;
    platform::DBusNotifications notifications{Sender()};
    // Desktop alerts: the notification service, else the tray icon's message, else
    // (no tray either) one line on standard error, so none is lost silently.
    platform::DBusNotifications alertNotifications{Sender()};
    // The one notice of a start on Wayland without X: a notification, else the
    // tray icon's message, else a window of its own.
    platform::DBusNotifications waylandNotice{Sender()};
    std::unique_ptr<TrayFigures> trayFigures;      // made as the meter is assembled
    std::unique_ptr<StatusFileWriter> statusFile;  // made as the meter is assembled
    AssembledMeter assembled;
    Meter& meter() { return *assembled.meter; }
    std::unique_ptr<HistoryWindow> history;  // made when first asked for
    // While the meter waits for the carrier no one searches for windows; what the
    // X server tells meanwhile is read every few seconds so it cannot pile up.
    QTimer xEvents;
    std::function<void()> endSession = [this] {
        meter().dispatch(platform::WM_QUERYENDSESSION, 0, 0);
    };
    platform::EndSessionNotifier endOfSession{endSession};
    // `kronodex panel`: the control panel, as a double-click on the readout opens it;
    // while a dialog is open, that dialog comes to the front instead.
    platform::PanelRequestNotifier panelRequests{[this] {
        if (QWidget* open = QApplication::activeModalWidget()) {
            open->raise();
            open->activateWindow();
        } else if (!meter().closed()) {
            meter().OnQueryOpen();
        }
    }};
};

MeterProgram::MeterProgram(std::string sessionLog)
    : faces_((NameTheSessionBus(), std::make_unique<Faces>())) {
    auto& f = *faces_;
    f.window.setTitle(kMeterTitle);
    QObject::connect(&f.xEvents, &QTimer::timeout, [&f] { f.topWindows.takePendingEvents(); });
    f.xEvents.start(10000);
    f.alertNotifications.setFallback([this](std::string_view summary, std::string_view body) {
        auto& window = faces_->window;
        const QString title =
            QString::fromUtf8(summary.data(), static_cast<qsizetype>(summary.size()));
        const QString text = QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size()));
        if (!window.showTrayMessage(title, text)) {
            platform::ReportFailure(std::string(summary) + ": " + std::string(body));
        }
    });
    f.waylandNotice.setFallback([this](std::string_view summary, std::string_view body) {
        const QString title =
            QString::fromUtf8(summary.data(), static_cast<qsizetype>(summary.size()));
        const QString text = QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size()));
        if (!faces_->window.showTrayMessage(title, text)) {
            auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Kronodex"),
                                        title + QStringLiteral("\n\n") + text, QMessageBox::Ok);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setObjectName(QStringLiteral("waylandNotice"));
            box->show();
        }
    });
    f.window.setTrayActions([this] { openHistory(); });

    MeterServices services{f.clock,      f.timers,  f.window,
                           f.boxes,      f.dialogs, f.serial,
                           f.topWindows, f.hosts,   static_cast<long>(::getpid()),
                           false};
    services.help = &f.help;
    services.systemInfo = &f.systemInfo;
    services.versions = &f.versions;
    services.notifications = &f.notifications;
    services.interfaces = &f.interfaces;
    services.connections = &f.connections;
    services.alerts = &f.alertNotifications;
    services.sessionLog = std::move(sessionLog);
    f.assembled =
        AssembleMeter({services, {}, [this, &f](Meter& meter) {
                           // The tray's figures listen for the whole run.
                           f.trayFigures = std::make_unique<TrayFigures>(meter.model(), f.window);
                           meter.model().addListener(*f.trayFigures);
                           f.statusFile = std::make_unique<StatusFileWriter>(
                               meter.model(), StatusFilePath(), static_cast<long>(::getpid()));
                           meter.model().addListener(*f.statusFile);
                           InstallControlPanel(meter);
                           meter.runHistory = [this](MeterModel&) { openHistory(); };
                       }});
    // Named as the package installs it: the desktop matches the readout with the
    // menu entry, and the tray shows the theme's icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("kronodex"));
    f.window.setTrayIconName(QStringLiteral("kronodex"));
    QObject::connect(qApp, &QGuiApplication::commitDataRequest,
                     [this](QSessionManager&) { faces_->endSession(); });
}

MeterProgram::~MeterProgram() = default;

void MeterProgram::openHistory() {
    auto& history = faces_->history;
    if (!history) {
        history = std::make_unique<HistoryWindow>(faces_->meter().logPath(),
                                                  platform::settingsDirectory().string());
    }
    history->reload();
    history->show();
    history->raise();
    history->activateWindow();
}

void MeterProgram::EndSession() {
    faces_->endSession();
}

Meter& MeterProgram::meter() {
    return faces_->meter();
}

platform::QtAppWindow& MeterProgram::window() {
    return faces_->window;
}

void MeterProgram::Start() {
    auto& f = *faces_;
    f.meter().dispatch(platform::WM_CREATE, 0, 0);
    f.trayFigures->show();
    if (!f.meter().closed()) {
        f.statusFile->write();
        f.window.showMinimizedNoActivate();
    }
    // Once the readout is on its way: the search for trigger windows opens its own
    // X connection, which tells whether there is a display to search.
    QTimer::singleShot(0, &f.xEvents, [&f] {
        const auto& trigger = f.meter().model().settings().Trigger;
        const bool windowTrigger = trigger != "<None>" && !ParseLinkTrigger(trigger);
        if (!f.topWindows.available() && trigger != "<None>") {
            std::fprintf(stderr, "kronodex: %s\n", f.topWindows.statusText().c_str());
        }
        if (QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) {
            const WaylandNotice notice = WaylandOnlyNotice(windowTrigger);
            std::fprintf(stderr, "kronodex: %s. %s\n", notice.summary.c_str(), notice.body.c_str());
            f.waylandNotice.notify(notice.summary, notice.body, platform::Urgency::Normal);
        }
    });
}

int QuitRunningMeter() {
    const pid_t meter = platform::lockHolder(kProgramName, kProgramName);
    if (meter == 0) {
        platform::ReportFailure("no meter of this user is running; nothing to quit");
        return 1;
    }
    if (!platform::requestEndOfSession(meter, kProgramName)) {
        platform::ReportFailure("cannot ask the meter (process " + std::to_string(meter) +
                                ") to quit: " + std::strerror(errno));
        return 1;
    }
    // The meter saves and ends, or finishes its start-up first; its end is when
    // it lets go of its lock.
    for (int waited = 0; waited < kQuitWaitMilliseconds; waited += 20) {
        if (!platform::holdsLockFile(meter, kProgramName)) {
            return 0;
        }
        ::usleep(20 * 1000);
    }
    platform::ReportFailure("the meter (process " + std::to_string(meter) +
                            ") was asked to quit but has not ended within " +
                            std::to_string(kQuitWaitMilliseconds / 1000) + " seconds");
    return 1;
}

int OpenRunningPanel() {
    const pid_t meter = platform::lockHolder(kProgramName, kProgramName);
    if (meter == 0) {
        platform::ReportFailure("no meter of this user is running; start it with: kronodex");
        return 1;
    }
    if (!platform::requestControlPanel(meter, kProgramName)) {
        platform::ReportFailure("cannot ask the meter (process " + std::to_string(meter) +
                                ") for its control panel: " + std::strerror(errno));
        return 1;
    }
    return 0;
}

namespace {

// What the command line asks that needs no display: the usage, the version, the
// report. Nullopt for the commands that do.
std::optional<int> RunWithoutDisplay(const CommandLine& line) {
    switch (line.command) {
        case CommandLine::Command::Invalid:
            std::fprintf(stderr, "kronodex: %s\n%s", line.error.c_str(), TryHelpText());
            return 2;
        case CommandLine::Command::Help:
            std::fputs(UsageText(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case CommandLine::Command::Version:
            std::fputs(VersionText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case CommandLine::Command::Report:
            // The report reads files and prints: no display, no instance lock, no Qt.
            return RunReportCommand(line.arguments, stdout, stderr);
        case CommandLine::Command::Status:
            return RunStatusCommand(line.arguments, stdout, stderr);
        case CommandLine::Command::Panel:
            return OpenRunningPanel();
        default:
            return std::nullopt;
    }
}

// The arguments Qt sees: only the program's name, the session it restores and
// the windows' platform.
struct QtArguments {
    QtArguments(char* program, const std::string& sessionId, const std::string& platformName)
        : sessionId_(sessionId), platformName_(platformName) {
        words.push_back(program);
        if (!sessionId_.empty()) {
            words.push_back(sessionOption_.data());
            words.push_back(sessionId_.data());
        }
        if (!platformName_.empty()) {
            words.push_back(platformOption_.data());
            words.push_back(platformName_.data());
        }
        count = static_cast<int>(words.size());
        words.push_back(nullptr);
    }
    QtArguments(const QtArguments&) = delete;  // the words point into it
    QtArguments& operator=(const QtArguments&) = delete;
    std::vector<char*> words;
    int count = 0;

private:
    std::string sessionOption_ = "-session";
    std::string sessionId_;
    std::string platformOption_ = "-platform";
    std::string platformName_;
};

// `kronodex history`: the history window alone, beside a running meter or not.
int RunHistoryWindow(QtArguments& qt) {
    if (!DisplayNamed()) {
        platform::ReportFailure(
            "cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set");
        return 1;
    }
    qInstallMessageHandler(FailWithoutDisplay);
    QApplication app(qt.count, qt.words.data());
    qInstallMessageHandler(nullptr);
    HistoryWindow window(DefaultLogPath(), platform::settingsDirectory().string());
    window.show();
    return QApplication::exec();
}

// The meter itself, until it is closed; at once 0 when another one runs.
int RunTheMeter(QtArguments& qt) {
    // From the moment the lock is held a `kronodex quit` finds this process
    // through it. Its request (and a logout's) waits, blocked, until the meter can
    // handle it, and is carried out once start-up has finished. Blocked before the
    // lock is taken, so none falls between; threads Qt starts inherit the block.
    EndRequestsHeld held;
    platform::InstanceLock instance(kProgramName);
    // The lock belongs to the settings file itself too, however it is reached.
    instance.alsoLockFolderOf(platform::profilePath(kSettingsFile));
    if (instance.heldElsewhere()) {
        return 0;  // a meter runs already: leave it alone
    }
    if (!instance.acquired()) {
        platform::ReportFailure(instance.failure());
        return 1;
    }
    if (!DisplayNamed()) {
        std::fprintf(stderr,
                     "kronodex: cannot open a display: neither DISPLAY nor "
                     "WAYLAND_DISPLAY is set\n");
        return 1;
    }
    // The readout's text needs the font configuration, which takes a few
    // milliseconds to parse and map; the application's construction does not, so
    // the configuration is loaded on a second thread meanwhile. Joined before the
    // meter draws anything: Qt's own font code then finds it loaded.
    std::thread fontConfiguration([] { FcInit(); });
    qInstallMessageHandler(FailWithoutDisplay);
    QApplication app(qt.count, qt.words.data());
    qInstallMessageHandler(nullptr);
    QApplication::setQuitOnLastWindowClosed(false);
    fontConfiguration.join();

    // One session log wherever the meter is started: the user's state folder.
    const std::filesystem::path sessionLog = platform::sessionLogPath();
    AdoptWorkingDirectoryLog(kLogFile, sessionLog,
                             [](std::string_view text) { platform::ReportFailure(text); });

    MeterProgram program(sessionLog.string());
    held.release();  // the program's end-of-session handler is in place
    programToClose = &program;
    qtMessages = qInstallMessageHandler(CloseOnALostDisplay);
    program.Start();
    if (program.meter().closed()) {
        return 0;
    }
    const int status = QApplication::exec();
    programToClose = nullptr;
    return status;
}

}  // namespace

int RunMeter(int argc, char** argv) {
    // Nothing is started and no file is touched before the command line is read.
    const CommandLine line = ParseCommandLine(argc, argv);
    if (const auto status = RunWithoutDisplay(line)) {
        return *status;
    }
    // A write to a closed pipe or socket (the X server gone, a closed standard
    // error) fails with EPIPE instead of ending a meter that runs for months.
    std::signal(SIGPIPE, SIG_IGN);
    if (line.command == CommandLine::Command::Quit) {
        return QuitRunningMeter();
    }
    // The windows' platform: the user's, else X where a Wayland desktop has it.
    const std::string platformName =
        !line.platform.empty() ? line.platform
                               : PlatformForWindows(DesktopDisplays::FromEnvironment(false),
                                                    platform::X11DisplayAnswers);
    QtArguments qt(argv[0], line.sessionId, platformName);
    if (line.command == CommandLine::Command::History) {
        return RunHistoryWindow(qt);
    }
    return RunTheMeter(qt);
}

}  // namespace meter
