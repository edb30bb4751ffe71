#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// A fresh directory under the test run's own temporary folder, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Reads a whole file as bytes ("" when absent).
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// Points XDG_CONFIG_HOME at `dir` and makes `dir` the working directory for the
// life of the object; restores both afterwards.
class IsolatedHome {
public:
    explicit IsolatedHome(const std::filesystem::path& dir);
    ~IsolatedHome();
    std::filesystem::path configDir() const;  // dir/config/kronodex

private:
    std::filesystem::path dir_;
    std::string oldConfig_;
    std::filesystem::path oldCwd_;
};

// The folder the test program isolated itself in at start.
std::filesystem::path runRoot();

}  // namespace testsupport
