#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// One version of a file, as a save tells it from the next: a save by rename gives
// a new inode, an edit in place a new size or modification time.
struct FileVersion {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    static FileVersion of(const struct stat& st);
    // The file at `path` now (following links); `exists` false when there is none.
    static FileVersion at(const std::filesystem::path& path);
    bool operator==(const FileVersion& o) const;
};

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

    enum class Outcome { Replaced, TargetChanged, Failed };
    // As commit(), but puts the content in place only over the version `expected`
    // of the target (the one the new content was made from; absent when it did not
    // exist), so that another program's save made since is never lost. Checked
    // after the sync, just before the rename; the rename then exchanges the two
    // files and looks at the one it took away, and when a save came in between it
    // puts that save back (a file system that cannot exchange files has the check
    // alone). TargetChanged when the target was no longer `expected`:
    // nothing of this content is left in place, the temporary file is removed, and
    // the caller reads the target again and makes its content anew.
    Outcome commitOver(const FileVersion& expected);
    // The file put in place, after a commit that placed it.
    const struct stat& placed() const { return placed_; }
    // The errno of the first failure, 0 while none.
    int error() const { return error_; }

    // True when `name` is a temporary file of the target named `target`
    // (compared without regard to case).
    static bool isTemporaryOf(std::string_view name, std::string_view target);

private:
    bool fail();
    bool sync();
    void discard();
    void finish();

    std::filesystem::path target_;
    std::string temp_;
    int fd_ = -1;
    int error_ = 0;
    bool committed_ = false;
    struct stat placed_ {};
};

// Writes `content` in place of `target` through an AtomicFile.
bool ReplaceFileAtomically(const std::filesystem::path& target, std::string_view content,
                           mode_t mode, int* error = nullptr);

}  // namespace platform
