#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Waits, without polling, for files of one folder to change (inotify): a file
// named in `names` created, put in place by a rename, removed, or closed by a
// program that had it open for writing (as when the program ends).
class FolderWatch {
public:
    FolderWatch(const std::filesystem::path& folder, std::vector<std::string> names);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // False when the folder cannot be watched (error() says why).
    bool watching() const { return watch_ >= 0; }
    const std::string& error() const { return error_; }

    enum class Woken { Changed, OutputClosed, TimedOut, Failed };
    // Waits until one of the names changes, or the reader of `output` (a pipe or
    // socket) has closed its end, or `timeoutMs` passed (-1: no limit).
    Woken wait(int output, int timeoutMs = -1);

private:
    bool named(const char* name) const;

    std::vector<std::string> names_;
    int fd_ = -1;
    int watch_ = -1;
    std::string error_;
};

}  // namespace platform
