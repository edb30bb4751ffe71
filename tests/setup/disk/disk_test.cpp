// build/disk/setup installs the meter into a chosen directory of a private
// home; the menu entry it makes starts the installed meter, which `kronodex
// quit` stops.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/posix/versionlibraryreader.h"
#include "tests/setup/app/setupprocess.h"
#include "tests/setup/support/scopedenv.h"
#include "tests/support/child.h"
#include "tests/support/tempdir.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using namespace setupapptest;
using testsupport::readFile;

// This is compared for equality with the last entry of messages(), which comes without the "setup:
// " prefix, so the text must match to the byte.
constexpr const char* kInstalled =
    "Setup has installed the software successfully and added the application(s) to the "
    "Program Manager.";
constexpr const char* kReadoutTitle = "Internet Tickwise\xC2\xA9";

// Returns the value of the first line that starts with key=, or an empty string when there is
// none. The leading newline keeps "Name" from matching inside a longer key; it also means a key on
// the very first line is not found.
std::string valueOf(const std::string& text, const std::string& key) {
    const std::size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) {
        return {};
    }
    // The 2 stands for the newline and the "=": with a match at 10 and the key "Name", the value
    // starts at 16. On a last line without a newline, find gives npos and substr stops at the end
    // of the text.
    const std::size_t start = at + key.size() + 2;
    return text.substr(start, text.find('\n', start) - start);
}

// The one program an Exec= value runs (a quoted or plain single argument).
std::string programOf(const std::string& exec) {
    if (exec.empty() || exec.front() != '"') {
        return exec;
    }
    std::string program;
    // Runs between the opening quote and the last character, which is taken to be the closing
    // quote.
    for (std::size_t i = 1; i + 1 < exec.size(); ++i) {
        // A backslash is dropped and the character after it kept as it is, so "a\"b" in quotes
        // gives a"b. The bound keeps an escape from swallowing the closing quote.
        if (exec[i] == '\\' && i + 2 < exec.size()) {
            ++i;
        }
        program += exec[i];
    }
    return program;
}

bool validates(const fs::path& file) {
    return testsupport::Run(KX_DESKTOP_FILE_VALIDATE, {file.string()}).status == 0;
}

// A process started as a desktop starts a menu entry: in `directory`, with the
// private home's environment.
class Launched {
public:
    Launched(const fs::path& program, const std::vector<std::string>& args,
             const fs::path& directory, const std::map<std::string, std::string>& env) {
        // The child leaves only through exec or _exit, so it never runs the test program's own
        // exit handlers or destructors. As in a shell, 126 and 127 tell a failure before the start
        // from a failed exec.
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::chdir(directory.c_str()) != 0) {
                ::_exit(126);
            }
            // These are added to the environment inherited from the test and replace variables of
            // the same name; the others stay.
            for (const auto& [name, value] : env) {
                ::setenv(name.c_str(), value.c_str(), 1);
            }
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDOUT_FILENO);
            // The array borrows the strings' memory, which stays valid until exec replaces the
            // process, and must end in a null pointer.
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& arg : args) {
                argv.push_back(const_cast<char*>(arg.c_str()));
            }
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
    }
    ~Launched() {
        // A negative status_ means that wait() has not reaped the child, so the pid still belongs
        // to it. Once reaped, the number could be given to another process and must not be
        // signalled.
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    int wait(double seconds) {
        // Polls without blocking and keeps the result in status_, because a child can be reaped
        // only once; later calls answer from there. An end by signal gives 128 plus its number, so
        // SIGKILL (9) reads as 137.
        const bool ended = waitUntil(seconds, [&] {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            return status_ >= 0;
        });
        return ended ? status_ : -1;
    }

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// Looks at the direct children of the first screen's root, over a connection of its own for each
// call, and accepts the title in either _NET_WM_NAME or WM_NAME.
bool topLevelTitled(const std::string& display, const std::string& title) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    bool found = false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    const auto atom = [&](const char* name) {
        auto* reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : 0;
        std::free(reply);
        return value;
    };
    const xcb_atom_t netName = atom("_NET_WM_NAME");
    for (int i = 0; tree && i < xcb_query_tree_children_length(tree) && !found; ++i) {
        const xcb_window_t window = xcb_query_tree_children(tree)[i];
        for (const xcb_atom_t property : {netName, xcb_atom_t(XCB_ATOM_WM_NAME)}) {
            // The length counts 32-bit units, so up to 1024 bytes are fetched. A window may vanish
            // after the tree was read; its reply is then null and it is passed over.
            auto* reply = xcb_get_property_reply(
                c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                nullptr);
            if (reply) {
                // The property's bytes are not null-terminated, so the length has to be given.
                const std::string value(static_cast<const char*>(xcb_get_property_value(reply)),
                                        xcb_get_property_value_length(reply));
                found = found || value == title;
            }
            std::free(reply);
        }
    }
    std::free(tree);
    xcb_disconnect(c);
    return found;
}

TEST(DistributionDisk, InstallsAMeterThatStartsFromItsMenuEntry) {
    if (!testsupport::Xvfb::installed()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    // SETUP.INF lists exactly what lies on the disk.
    const std::string inf = readFile(fs::path(KX_DISK) / "SETUP.INF");
    for (const char* name : {"kronode_", "kronodex.pn_"}) {
        EXPECT_NE(inf.find(std::string(": ") + name + ","), std::string::npos) << name;
        EXPECT_TRUE(fs::exists(fs::path(KX_DISK) / name)) << name;
    }
    for (const char* name : {"setup", "kronodex-menu", "Meter.DLL", "LZExpand.DLx", "VER.DL_"}) {
        EXPECT_TRUE(fs::exists(fs::path(KX_DISK) / name)) << name;
    }

    // Declared before the server and the processes, so it is destroyed after them: the folder
    // outlives whatever still uses it when an assertion ends the test early.
    testsupport::TempDir dir;
    const fs::path home = dir.path() / "home";
    fs::create_directories(home);
    testsupport::Xvfb server;
    ASSERT_TRUE(server.running());
    Keyboard keyboard(server.displayName());
    ASSERT_TRUE(keyboard.connected());
    {
        SetupProcess setup(fs::path(KX_DISK) / "setup", home, server.displayName());
        const xcb_window_t prompt = keyboard.waitFor("DestDirDialog");
        ASSERT_NE(prompt, 0u) << setup.errors();
        keyboard.replaceText(prompt, "tick");  // relative: from the home directory
        keyboard.press(prompt, keys::kReturn);
        const xcb_window_t box = keyboard.waitFor("messageBox");
        ASSERT_NE(box, 0u) << setup.errors();
        // The box can be on the screen before its text is seen in the output, so the message is
        // waited for separately.
        ASSERT_TRUE(waitUntil(5, [&] { return !setup.messages().empty(); }));
        EXPECT_EQ(setup.messages().back(), kInstalled) << setup.errors();
        keyboard.press(box, keys::kReturn);
        // Then the question whether the meter starts with the session: Yes.
        ASSERT_TRUE(waitUntil(10, [&] { return setup.messages().size() >= 2; })) << setup.errors();
        EXPECT_NE(setup.messages().back().find("whenever you log in"), std::string::npos);
        // Both boxes have the same role. Searching before the second message was seen could find
        // the first box again.
        const xcb_window_t question = keyboard.waitFor("messageBox");
        ASSERT_NE(question, 0u) << setup.errors();
        keyboard.press(question, keys::kReturn);
        ASSERT_EQ(setup.wait(20), 0) << setup.errors();
    }
    // Has to end the test on failure, as iterating over a missing directory throws.
    ASSERT_TRUE(fs::exists(home / "config/autostart"));
    for (const auto& entry : fs::directory_iterator(home / "config/autostart")) {
        EXPECT_TRUE(validates(entry.path())) << entry.path();
        EXPECT_NE(readFile(entry.path()).find("\nPath=" + (home / "tick").string()),
                  std::string::npos);
    }
    const fs::path dest = home / "tick";
    EXPECT_TRUE(fs::exists(dest / "kronodex"));
    // The version library, expanded from VER.DL_ by the binding, where the meter finds it.
    EXPECT_TRUE(fs::exists(home / ".local/lib/kronodex/Ver.DLL"));
    {
        // What the installed meter's About box reads: the installed file's version,
        // through the installed library (found in the home's system directory).
        setuptest::ScopedEnv privateHome("HOME", home.string());
        const auto texts = platform::VersionLibraryReader().read((home / "tick/kronodex").string());
        ASSERT_TRUE(texts);
        EXPECT_EQ(texts->fileVersion, "2.1d");
    }

    // The menu entries: valid, and the item starts the installed meter in its directory.
    std::vector<fs::path> entries;
    for (const char* folder : {"data/applications", "data/desktop-directories"}) {
        for (const auto& entry : fs::directory_iterator(home / folder)) {
            entries.push_back(entry.path());
            EXPECT_TRUE(validates(entry.path())) << entry.path();
        }
    }
    // Guards the indexing below: one entry is the .desktop item, and the extension decides which.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(std::distance(fs::directory_iterator(home / "config/menus/applications-merged"),
                            fs::directory_iterator()),
              1);
    const std::string item =
        readFile(entries[0].extension() == ".desktop" ? entries[0] : entries[1]);
    EXPECT_EQ(valueOf(item, "Name"), "Kronodex");
    const fs::path program = programOf(valueOf(item, "Exec"));
    const fs::path workingDir = valueOf(item, "Path");
    EXPECT_EQ(program, dest / "kronodex");
    EXPECT_EQ(workingDir, dest);
    // Icon= holds a bare name, so the extension is added here.
    EXPECT_TRUE(
        fs::exists(home / "data/icons/hicolor/48x48/apps" / (valueOf(item, "Icon") + ".png")));

    // A known modem port that does not exist, so the first start asks nothing.
    const std::time_t now = std::time(nullptr);
    // The ini takes the month as tm_mon counts it, from 0, so March is written as 2; the year is
    // written in full, so a tm_year of 130 becomes 2030. The date is in UTC.
    std::tm t{};
    gmtime_r(&now, &t);
    testsupport::writeFile(home / "config/kronodex/Kronodex.ini",
                           "[Service]\niMonthIndex=" + std::to_string(t.tm_mon) +
                               "\niDayOfMonth=" + std::to_string(t.tm_mday) +
                               "\niYear=" + std::to_string(t.tm_year + 1900) +
                               "\niDaysInMonth=31\n[Comm Port]\nnComPort=1\nDevice1=" +
                               (home / "no-ttyS1").string() + "\n[Status]\n");
    // The config and data directories are the ones setup wrote to above, so the meter finds its
    // ini file there. Both starts below share this environment.
    const std::map<std::string, std::string> env = {
        {"HOME", home.string()},
        {"DISPLAY", server.displayName()},
        {"QT_QPA_PLATFORM", "xcb"},
        {"XDG_CONFIG_HOME", (home / "config").string()},
        {"XDG_DATA_HOME", (home / "data").string()},
        {"XDG_RUNTIME_DIR", (home / "runtime").string()},
    };
    Launched meter(program, {}, workingDir, env);
    EXPECT_TRUE(waitUntil(30, [&] { return topLevelTitled(server.displayName(), kReadoutTitle); }));
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(meter.pid()) + "/cwd"), dest);
    // Still running at this point, so the exit seen at the end comes after the quit command and
    // not from an early stop.
    EXPECT_EQ(meter.wait(0), -1);

    // Started from the home and not from the meter's directory, so quitting does not depend on the
    // working directory.
    Launched quit(program, {"quit"}, home, env);
    EXPECT_EQ(quit.wait(20), 0);
    // Zero means the meter ended by itself; an end by signal would give 128 or more.
    EXPECT_EQ(meter.wait(20), 0);
}

}  // namespace
