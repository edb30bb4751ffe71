#pragma once

#include <sys/types.h>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// A new content for a file, written beside it and put in its place only when
// whole: a reader, or a crash or power cut at any moment, sees the old file or
// the new one, never a mix.
//
// The temporary file is named "." + the target's name + "." + six characters, in
// the target's directory (so the rename never crosses file systems), created
// exclusively and closed on exec. Destroying an uncommitted AtomicFile removes it.
class AtomicFile {
public:
    // Creates the temporary file with the permission bits `mode`; fd() is -1 and
    // error() says why when that failed.
    AtomicFile(const std::filesystem::path& target, mode_t mode);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    int fd() const { return fd_; }
    // Writes all of `bytes` (false on a short or failed write).
    bool write(std::string_view bytes);
    // Syncs the content, renames it over the target and syncs the directory, so
    // the rename itself survives a power cut. False (the target untouched, the
    // temporary file removed) when any step before the rename failed.
    bool commit();
    // The errno of the first failure, 0 while none.
    int error() const { return error_; }

    // True when `name` is a temporary file of the target named `target`
    // (compared without regard to case).
    static bool isTemporaryOf(std::string_view name, std::string_view target);

private:
    bool fail();

    std::filesystem::path target_;
    std::string temp_;
    int fd_ = -1;
    int error_ = 0;
    bool committed_ = false;
};

// Writes `content` in place of `target` through an AtomicFile.
bool ReplaceFileAtomically(const std::filesystem::path& target, std::string_view content,
                           mode_t mode, int* error = nullptr);

}  // namespace platform
