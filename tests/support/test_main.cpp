// The main of every test program. Before any test runs it moves HOME, every XDG
// folder and the working directory into a private temporary folder and sets a
// fixed TZ, so no test can touch the real home directory or depend on the
// machine's zone. None of the caller's XDG variables reaches a test: the user's
// folders get private values and the rest (session type, desktop, search paths)
// are removed, the search paths set to the system's own. Qt, where the program
// starts it, runs on its offscreen platform.
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#if defined(KX_TEST_QT_WIDGETS)
#include <QApplication>
#elif defined(KX_TEST_QT_CORE)
#include <QCoreApplication>
#endif

extern char** environ;

namespace {

void RemoveCallersXdgVariables() {
    std::vector<std::string> names;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.starts_with("XDG_")) {
            names.push_back(text.substr(0, text.find('=')));
        }
    }
    for (const std::string& name : names) {
        ::unsetenv(name.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/kronodex-test-XXXXXX";
    const char* root = ::mkdtemp(pattern);
    if (!root) {
        return 2;
    }
    const std::filesystem::path base(root);
    for (const char* sub : {"home", "config", "data", "state", "cache", "runtime"}) {
        std::filesystem::create_directories(base / sub);
    }
    std::filesystem::permissions(base / "runtime", std::filesystem::perms::owner_all);
    RemoveCallersXdgVariables();
    ::setenv("KRONODEX_TEST_ROOT", root, 1);
    ::setenv("HOME", (base / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (base / "runtime").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (base / "state").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (base / "cache").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share", 1);
    ::setenv("XDG_CONFIG_DIRS", "/etc/xdg", 1);
    // No test, nor a meter it starts, sees the machine's system bus (and its
    // NetworkManager): one that needs a bus starts its own.
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS",
             ("unix:path=" + (base / "runtime" / "no-system-bus").string()).c_str(), 1);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::filesystem::current_path(base);

    testing::InitGoogleTest(&argc, argv);
#if defined(KX_TEST_QT_WIDGETS)
    QApplication app(argc, argv);
#elif defined(KX_TEST_QT_CORE)
    QCoreApplication app(argc, argv);
#endif
    const int result = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
    return result;
}
