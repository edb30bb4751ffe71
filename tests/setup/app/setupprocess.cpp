#include "tests/setup/app/setupprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "tests/support/tempdir.h"

extern char** environ;

namespace setupapptest {

namespace fs = std::filesystem;

fs::path MakeDistribution(const fs::path& dir) {
    fs::create_directories(dir);
    for (const char* name : {"setup", "Meter.DLL", "VER.DLL", "LZExpand.DLL", "kronodex-menu"}) {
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
                           const std::string& display) {
    output_ = home / "setup.out";
    errorFile_ = home / "setup.err";
    const fs::path runtime = home / "runtime";
    fs::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    std::vector<std::string> env;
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
    std::vector<char*> envp;
    for (std::string& entry : env) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    if (::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
}

SetupProcess::~SetupProcess() {
    if (pid_ > 0 && wait(0) == -1) {
        ::kill(pid_, SIGKILL);
        wait(10);
    }
}

int SetupProcess::wait(double seconds) {
    if (pid_ <= 0) {
        return status_;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_;
        }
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
            lines.push_back(line.substr(7));
        }
    }
    return lines;
}

std::string SetupProcess::errors() {
    return testsupport::readFile(errorFile_);
}

Keyboard::Keyboard(const std::string& display) {
    connection_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
    }
}

Keyboard::~Keyboard() {
    if (connection_) {
        xcb_disconnect(connection_);
    }
}

std::string Keyboard::property(xcb_window_t window, const char* name) {
    auto* atomReply = xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 1, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    if (!atomReply) {
        return {};
    }
    const xcb_atom_t atom = atomReply->atom;
    std::free(atomReply);
    if (atom == XCB_ATOM_NONE) {
        return {};
    }
    auto* reply = xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    std::string value;
    if (reply) {
        value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
    }
    return value;
}

xcb_window_t Keyboard::find(const std::string& role) {
    if (!connection_) {
        return 0;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    auto* tree =
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, screen->root), nullptr);
    xcb_window_t found = 0;
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        // The last child is the topmost: a box above its dialog wins.
        for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0 && !found; --i) {
            auto* attributes = xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (viewable && property(children[i], "WM_WINDOW_ROLE") == role) {
                found = children[i];
            }
        }
        std::free(tree);
    }
    return found;
}

xcb_window_t Keyboard::waitFor(const std::string& role, double seconds) {
    xcb_window_t window = 0;
    waitUntil(seconds, [&] {
        window = find(role);
        return window != 0;
    });
    return window;
}

xcb_keycode_t Keyboard::keycode(unsigned keysym) {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* map = xcb_get_keyboard_mapping_reply(
        connection_,
        xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr);
    xcb_keycode_t code = 0;
    if (map) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        for (int k = 0; k < count && !code; ++k) {
            for (int j = 0; j < map->keysyms_per_keycode; ++j) {
                if (syms[k * map->keysyms_per_keycode + j] == keysym) {
                    code = static_cast<xcb_keycode_t>(setup->min_keycode + k);
                    break;
                }
            }
        }
        std::free(map);
    }
    return code;
}

void Keyboard::press(xcb_window_t window, unsigned keysym, bool alt) {
    if (!connection_ || !window) {
        return;
    }
    const xcb_keycode_t key = keycode(keysym);
    const xcb_keycode_t altKey = keycode(0xffe9);  // Alt_L
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    if (alt) {
        xcb_test_fake_input(connection_, XCB_KEY_PRESS, altKey, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            0);
    }
    xcb_test_fake_input(connection_, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    if (alt) {
        xcb_test_fake_input(connection_, XCB_KEY_RELEASE, altKey, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            0);
    }
    xcb_flush(connection_);
}

void Keyboard::replaceText(xcb_window_t window, const std::string& text) {
    const xcb_keycode_t control = keycode(0xffe3);  // Control_L
    const xcb_keycode_t a = keycode('a');
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_test_fake_input(connection_, XCB_KEY_PRESS, control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_KEY_PRESS, a, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_KEY_RELEASE, a, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_KEY_RELEASE, control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection_);
    for (const char c : text) {
        press(window, static_cast<unsigned char>(c));
    }
}

bool waitUntil(double seconds, const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace setupapptest
