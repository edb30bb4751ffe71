/*
 * Gives tests scratch directories, whole-file reading and writing, and a temporary switch of
 * configuration folder and working directory. TempDir builds its directories under runRoot(),
 * which takes its place from the environment and falls back to the system's temporary folder.
 */
#include "tests/support/tempdir.h"

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testsupport {

namespace {
std::atomic<int> counter{0};
}

std::filesystem::path runRoot() {
    const char* root = std::getenv("KRONODEX_TEST_ROOT");
    return root ? std::filesystem::path(root) : std::filesystem::temp_directory_path();
}

TempDir::TempDir() {
    // The pid separates concurrent test programs and the counter separates objects within one:
    // process 4321 gets t4321_0, then t4321_1.
    path_ = runRoot() / ("t" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form does not throw on a failed removal, which in a destructor would end the
    // program.
    std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

IsolatedHome::IsolatedHome(const std::filesystem::path& dir) : dir_(dir) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    oldConfig_ = old ? old : "";
    // Must be read before the switch below, or the destructor would have nowhere to return to.
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::create_directories(dir / "config");
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    std::filesystem::current_path(dir);
}

IsolatedHome::~IsolatedHome() {
    ::setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
    std::filesystem::current_path(oldCwd_);
}

std::filesystem::path IsolatedHome::configDir() const {
    return dir_ / "config" / "kronodex";
}

}  // namespace testsupport
