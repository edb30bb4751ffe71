/*
 * Starts a headless Wayland compositor for tests and offers its sockets as environment settings.
 * The constructor prepares a private runtime folder, forks, and execs the command for the chosen
 * kind with its output going to a file; waitUntilReady() then polls that folder for the Wayland
 * socket and, if asked, findX() for the X display. A failure ends up as text in whyNot_ with
 * ready_ false. The destructor ends the whole process group, so the compositor must lead a group
 * of its own.
 */
#include "tests/support/compositor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/support/tempdir.h"
#include "tests/support/waitfor.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

constexpr double kStartSeconds = 30;    // a bound for a broken compositor, not a timing
constexpr uid_t kUnprivileged = 65534;  // nobody: sway refuses to run as root

const char* Program(WaylandCompositor::Kind kind) {
    switch (kind) {
        case WaylandCompositor::Kind::Mutter:
            return "/usr/bin/mutter";
        case WaylandCompositor::Kind::Kwin:
            return "/usr/bin/kwin_wayland";
        case WaylandCompositor::Kind::Sway:
            return "/usr/bin/sway";
    }
    return "";
}

// Gives the argument list, whose first word is the absolute path handed to execv. All three kinds
// get a virtual screen of 1024x768. Sway takes its settings from a file, so for it this also
// writes sway.config beside the runtime folder.
std::vector<std::string> Command(WaylandCompositor::Kind kind, const fs::path& runtime,
                                 bool withX) {
    using Kind = WaylandCompositor::Kind;
    switch (kind) {
        case Kind::Mutter: {
            std::vector<std::string> words{Program(kind), "--headless", "--wayland",
                                           "--virtual-monitor", "1024x768"};
            if (!withX) {
                words.push_back("--no-x11");
            }
            return words;
        }
        case Kind::Kwin: {
            std::vector<std::string> words{Program(kind), "--virtual", "--width",  "1024",
                                           "--height",    "768",       "--socket", "wayland-0"};
            if (withX) {
                words.push_back("--xwayland");
            }
            return words;
        }
        case Kind::Sway: {
            // Its Xwayland names its display to the programs it starts.
            const fs::path config = runtime.parent_path() / "sway.config";
            // The display name is written to x-display.new and then renamed, so that findX(),
            // which polls for x-display, cannot read a half-written name.
            writeFile(config, "output HEADLESS-1 resolution 1024x768\nxwayland " +
                                  std::string(withX ? "enable" : "disable") +
                                  "\nexec sh -c 'echo \"$DISPLAY\" > " +
                                  (runtime / "x-display.new").string() + " && mv " +
                                  (runtime / "x-display.new").string() + " " +
                                  (runtime / "x-display").string() + "'\n");
            // setpriv drops to the unprivileged user and then execs sway in the same process, so
            // the process id from the fork stays valid.
            return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                    "--clear-groups",   Program(kind),   "-c",
                    config.string()};
        }
    }
    return {};
}

}  // namespace

WaylandCompositor::WaylandCompositor(Kind kind, const fs::path& dir, const std::string& busAddress,
                                     bool withX)
    : kind_(kind), runtime_(dir / "compositor-runtime"), outputFile_(dir / "compositor.txt") {
    if (::access(Program(kind), X_OK) != 0) {
        whyNot_ = std::string(name()) + " is not installed";
        return;
    }
    // sway runs as an unprivileged user, who must reach its folder: one of its own
    // in /tmp, outside the test's private folder.
    if (kind == Kind::Sway) {
        if (::access("/usr/bin/setpriv", X_OK) != 0) {
            whyNot_ = "sway refuses root, and setpriv is not installed to run it as another user";
            return;
        }
        char pattern[] = "/tmp/kronodex-sway-XXXXXX";
        // mkdtemp gives mode 0700; 0711 lets the unprivileged user pass through to the runtime
        // folder without listing this one.
        if (::mkdtemp(pattern) == nullptr || ::chmod(pattern, 0711) != 0) {
            whyNot_ = "cannot make a folder for sway";
            return;
        }
        // Remembered for the destructor, which removes this folder because it lies outside the
        // caller's dir.
        ownFolder_ = pattern;
        runtime_ = ownFolder_ / "runtime";
    }
    fs::create_directories(runtime_);
    // XDG_RUNTIME_DIR is expected to be accessible to its owner alone. The owner is changed
    // afterwards for sway, which has to create its socket in here.
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    if (kind == Kind::Sway && ::chown(runtime_.c_str(), kUnprivileged, kUnprivileged) != 0) {
        whyNot_ = "cannot hand the runtime folder to an unprivileged user";
        return;
    }
    std::vector<std::string> words = Command(kind, runtime_, withX);
    pid_ = ::fork();
    // The child puts itself into a new process group, so that the destructor can signal the
    // compositor together with whatever it starts.
    if (pid_ == 0) {
        ::setpgid(0, 0);
        const int out = ::open(outputFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(out, 2);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        // With these inherited, the compositor could try to run inside the desktop the test was
        // started from.
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY", "WAYLAND_SOCKET"}) {
            ::unsetenv(name);
        }
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
        ::setenv("XDG_SESSION_TYPE", "wayland", 1);
        ::setenv("WLR_BACKENDS", "headless", 1);
        ::setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
        ::setenv("WLR_RENDERER", "pixman", 1);
        ::setenv("HOME", runtime_.c_str(), 1);
        std::vector<char*> argv;
        for (auto& w : words) {
            argv.push_back(w.data());
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        // Standard error is the output file by now, so this message reaches whyNot_ through the
        // tail that waitUntilReady() takes.
        const std::string why = std::string("cannot run ") + argv[0] + ": " + std::strerror(errno);
        (void)!::write(2, why.data(), why.size());
        ::_exit(127);
    }
    ready_ = pid_ > 0 && waitUntilReady(withX);
    if (ready_ && kind == Kind::Sway && withX && !letInTheTestsUser()) {
        ready_ = false;
        whyNot_ = "sway's Xwayland does not let the test's user in";
    }
}

// sway's Xwayland lets in only the user it runs as; that user adds the test's
// (root), as `xhost +si:localuser:root` would.
bool WaylandCompositor::letInTheTestsUser() {
    // A separate process is used because giving up root cannot be undone, and the test itself must
    // keep its user.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user id is changed, the process may no longer change its
        // group.
        if (::setgid(kUnprivileged) != 0 || ::setuid(kUnprivileged) != 0) {
            ::_exit(1);
        }
        xcb_connection_t* c = xcb_connect(xDisplay_.c_str(), nullptr);
        // The NUL separates the type from the value, so the 14 bytes localuser, NUL, root are
        // sent; sizeof counts 15 with the closing NUL, hence the minus one.
        const char user[] = "localuser\0root";
        xcb_generic_error_t* error =
            xcb_connection_has_error(c) != 0
                ? nullptr
                : xcb_request_check(
                      c, xcb_change_hosts_checked(c, XCB_HOST_MODE_INSERT,
                                                  XCB_FAMILY_SERVER_INTERPRETED, sizeof user - 1,
                                                  reinterpret_cast<const std::uint8_t*>(user)));
        // xcb_request_check returns null for success but also when the connection broke, so the
        // connection is checked once more.
        const bool done = xcb_connection_has_error(c) == 0 && error == nullptr;
        std::free(error);
        xcb_disconnect(c);
        ::_exit(done ? 0 : 1);
    }
    // Should waitpid fail, this start value does not read as a normal exit, and the result is
    // false.
    int status = 1;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

WaylandCompositor::~WaylandCompositor() {
    // The negative id addresses the whole group. The compositor gets ten seconds to end after
    // SIGTERM and is then killed and reaped.
    if (pid_ > 0) {
        ::kill(-pid_, SIGTERM);
        if (!waitFor(10, [&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; })) {
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::kill(-pid_, SIGKILL);  // what it started and left behind
    }
    if (!ownFolder_.empty()) {
        std::error_code ec;
        fs::remove_all(ownFolder_, ec);
    }
}

const char* WaylandCompositor::name() const {
    switch (kind_) {
        case Kind::Mutter:
            return "mutter";
        case Kind::Kwin:
            return "kwin_wayland";
        case Kind::Sway:
            return "sway";
    }
    return "";
}

std::string WaylandCompositor::output() const {
    return readFile(outputFile_);
}

// Polls until the Wayland socket exists and, with withX, an X display is known too. If the process
// ends meanwhile, polling stops at once and does not use up the 30 seconds.
bool WaylandCompositor::waitUntilReady(bool withX) {
    bool ended = false;
    const bool ready = waitFor(kStartSeconds, [&] {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            ended = true;
            // The process has just been reaped, so its id may be given to another one; -1 keeps
            // the destructor from signalling it.
            pid_ = -1;
            return true;
        }
        for (const auto& entry : fs::directory_iterator(runtime_)) {
            const std::string file = entry.path().filename().string();
            // The socket type matters as well as the name: a lock file such as wayland-0.lock can
            // lie beside wayland-0.
            if (file.starts_with("wayland-") && entry.is_socket()) {
                socket_ = entry.path();
            }
        }
        if (socket_.empty()) {
            return false;
        }
        if (withX) {
            findX();
            return !xDisplay_.empty();
        }
        return true;
    });
    if (ended || !ready) {
        std::string tail = output();
        if (tail.size() > 600) {
            // Keeps the last 600 characters, where the reason for a failure is most likely to be.
            tail = "..." + tail.substr(tail.size() - 600);
        }
        whyNot_ = std::string(name()) + (ended ? " ended at its start" : " did not become ready") +
                  (withX && !socket_.empty() ? " (no X display)" : "") + ": " + tail;
        return false;
    }
    return true;
}

// Called again at each poll until xDisplay_ is set; leaving it empty means not known yet.
void WaylandCompositor::findX() {
    if (kind_ == Kind::Sway) {
        std::string named = readFile(runtime_ / "x-display");
        // echo ends the name with a newline. If DISPLAY was empty, nothing remains and the polling
        // goes on.
        while (!named.empty() && (named.back() == '\n' || named.back() == ' ')) {
            named.pop_back();
        }
        xDisplay_ = named;
        return;
    }
    // mutter: "Using public X11 display :N, (using :M for managed services)", with
    // its authority in $XDG_RUNTIME_DIR/.mutter-Xwaylandauth.*
    const std::string text = output();
    const std::string said = "Using public X11 display ";
    const auto at = text.find(said);
    if (at == std::string::npos) {
        return;
    }
    const auto start = at + said.size();
    // From "display :1, (using" this cuts out ":1". Without a delimiter the rest of the text is
    // taken.
    const auto end = text.find_first_of(", \n", start);
    // The authority is looked up before xDisplay_ is set, as a non-empty display ends the polling
    // and with it the calls to this method.
    for (const auto& entry : fs::directory_iterator(runtime_)) {
        const std::string file = entry.path().filename().string();
        if (file.starts_with(".mutter-Xwaylandauth.") || file == "xauth_kwin") {
            xAuthority_ = entry.path().string();
        }
    }
    xDisplay_ = text.substr(start, end - start);
}

std::map<std::string, std::string> WaylandCompositor::sessionEnvironment() const {
    // The socket is given by its path and not by its bare name, so a client need not share the
    // compositor's XDG_RUNTIME_DIR. DISPLAY and XAUTHORITY are added only when they were found.
    std::map<std::string, std::string> env{{"WAYLAND_DISPLAY", socket_.string()},
                                           {"XDG_SESSION_TYPE", "wayland"}};
    if (!xDisplay_.empty()) {
        env["DISPLAY"] = xDisplay_;
    }
    if (!xAuthority_.empty()) {
        env["XAUTHORITY"] = xAuthority_;
    }
    return env;
}

}  // namespace testsupport
