/*
 * Runs a program as a child process on a given X display with a private home, and drives and
 * inspects its windows over X11. SetupProcess sends the child's standard output and error to files
 * under that home and reaps it in wait(). Its messages() and errors() read those files afresh on
 * each call, so they work both while the child runs and after it has ended. Keyboard finds windows
 * by role and sends them keys through its X11Driver, while TakePicture opens a connection of its
 * own for each call.
 */
#include "tests/setup/app/setupprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "tests/support/tempdir.h"
#include "tests/support/waitfor.h"

extern char** environ;

namespace setupapptest {

namespace fs = std::filesystem;

fs::path MakeDistribution(const fs::path& dir) {
    fs::create_directories(dir);
    for (const char* name : {"setup", "Meter.DLL", "VER.DLL", "LZExpand.DLL", "kronodex-menu"}) {
        // Throws when a built file is missing, so an incomplete build stops the test here.
        // Overwriting lets the same folder be filled twice.
        fs::copy_file(fs::path(KX_BIN_DIR) / name, dir / name,
                      fs::copy_options::overwrite_existing);
    }
    return dir / "setup";
}

std::string InfText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

SetupProcess::SetupProcess(const fs::path& program, const fs::path& home,
                           const std::string& display, const std::vector<std::string>& args) {
    output_ = home / "setup.out";
    errorFile_ = home / "setup.err";
    const fs::path runtime = home / "runtime";
    // Creates the home as well when it is missing; the two output files opened in the child need
    // it.
    fs::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    std::vector<std::string> env;
    // The inherited variables that are set again below are left out, since a name listed twice
    // could yield the old value. WAYLAND_DISPLAY is dropped without a replacement, which leaves
    // the child only the X display.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "DISPLAY" && name != "HOME" && name != "XDG_RUNTIME_DIR" &&
            name != "QT_QPA_PLATFORM" && name != "XDG_CONFIG_HOME" && name != "WAYLAND_DISPLAY" &&
            name != "XDG_DATA_HOME") {
            env.push_back(entry);
        }
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    env.push_back("XDG_DATA_HOME=" + (home / "data").string());
    env.push_back("QT_QPA_PLATFORM=xcb");
    // These pointers lead into the strings of env, so env must not change from here until the
    // spawn.
    std::vector<char*> envp;
    for (std::string& entry : env) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The files are opened in the child as descriptors 1 and 2, leaving the test's own streams
    // alone. O_TRUNC makes a second run in the same home start with empty files.
    posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> words = {program.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // A failure comes back as the return value and leaves pid_ unspecified, hence the reset to -1.
    // The constructor does not report it: wait() then returns -1 at once.
    if (::posix_spawn(&pid_, words[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
}

SetupProcess::~SetupProcess() {
    // wait(0) tries once to reap a child that has already ended; only one still running is killed,
    // then reaped so that no zombie stays.
    if (pid_ > 0 && wait(0) == -1) {
        ::kill(pid_, SIGKILL);
        wait(10);
    }
}

int SetupProcess::wait(double seconds) {
    // Already reaped, or never started: the stored status is returned, so wait() may be called
    // again after the end.
    if (pid_ <= 0) {
        return status_;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // Once reaped, the number may be given to another process, so it is forgotten and
            // never signalled.
            pid_ = -1;
            // Exit status 2 gives 2; death by SIGKILL (9) gives 128 + 9 = 137.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_;
        }
        // Tested after waitpid, so even wait(0) looks at the child once.
        if (std::chrono::steady_clock::now() > end) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::vector<std::string> SetupProcess::messages() {
    std::vector<std::string> lines;
    std::istringstream text(testsupport::readFile(output_));
    std::string line;
    while (std::getline(text, line)) {
        if (line.starts_with("setup: ")) {
            // The prefix is 7 characters long: "setup: Done" gives "Done". Lines without it are
            // dropped.
            lines.push_back(line.substr(7));
        }
    }
    return lines;
}

std::string SetupProcess::errors() {
    return testsupport::readFile(errorFile_);
}

Keyboard::Keyboard(const std::string& display) : driver_(display) {}

xcb_window_t Keyboard::find(const std::string& role) {
    return connected() ? driver_.windowWithRole(role) : 0;
}

xcb_window_t Keyboard::waitFor(const std::string& role, double seconds) {
    xcb_window_t window = 0;
    waitUntil(seconds, [&] {
        // Keeps the last result outside the lambda, so a timeout returns 0.
        window = find(role);
        return window != 0;
    });
    return window;
}

void Keyboard::press(xcb_window_t window, unsigned keysym, bool alt) {
    if (!connected() || !window) {
        return;
    }
    if (alt) {
        driver_.keys(window, {testsupport::keysym::kAlt, keysym}, true);
    } else {
        driver_.keys(window, {keysym});
    }
}

void Keyboard::replaceText(xcb_window_t window, const std::string& text) {
    driver_.keys(window, {testsupport::keysym::kControl, 'a'}, true);
    // The X keysym of a printable Latin-1 character equals its code ('a' is 0x61), so no table is
    // needed. The first key replaces the text that Ctrl+A selected.
    for (const char c : text) {
        press(window, static_cast<unsigned char>(c));
    }
}

WindowPicture TakePicture(const std::string& display, xcb_window_t window) {
    WindowPicture picture;
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return picture;
    }
    // Read from the root window where the window lies: a window's own contents
    // cannot be read while any part of it is off the screen.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    // The geometry's own x and y are relative to the parent window, so the corner (0, 0) is
    // translated to root coordinates instead.
    auto* origin = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    if (geometry && origin) {
        auto* image = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, origin->dst_x, origin->dst_y,
                          geometry->width, geometry->height, ~0u),
            nullptr);
        const std::size_t count = std::size_t(geometry->width) * geometry->height;
        // Depth 24 in 32-bit pixels, as Xvfb keeps its screen.
        if (image && xcb_get_image_data_length(image) >= static_cast<int>(count * 4)) {
            const std::uint8_t* data = xcb_get_image_data(image);
            picture.width = geometry->width;
            picture.height = geometry->height;
            picture.pixels.resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                // The bytes come as blue, green, red and an unused one: 0x33, 0x22, 0x11 give
                // 0x112233.
                picture.pixels[i] = data[4 * i] | data[4 * i + 1] << 8 | data[4 * i + 2] << 16;
            }
        }
        std::free(image);
    }
    std::free(geometry);
    std::free(origin);
    xcb_disconnect(c);
    return picture;
}

bool waitUntil(double seconds, const std::function<bool()>& condition) {
    return testsupport::waitFor(seconds, condition);
}

}  // namespace setupapptest
