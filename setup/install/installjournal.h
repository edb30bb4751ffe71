#pragma once

#include <string>

namespace setup {

struct SetupSession;

// What the copy phases tell the record of the installation, so that every file
// is named in the manifest before it is put in place and an interrupted
// installation can still be removed exactly.
class InstallJournal {
public:
    virtual ~InstallJournal() = default;
    // The destination directory exists; the record starts in it. False with
    // `why` when it cannot be written (nothing more is installed then).
    virtual bool destinationMade(const SetupSession& session, std::string& why) = 0;
    // `path` is about to be created or replaced.
    virtual bool willWrite(const std::string& path, std::string& why) = 0;
    // `path` is in place; `fd` is the file that was written there (open for
    // reading), which is what is recorded; -1 to read it by its path.
    virtual void written(const std::string& path, int fd) = 0;
    // `fd` is a finished copy that is to be put in place as `path` as it is: what
    // `written` will record of it may be read now, while the copies are synced.
    virtual void willPlace(const std::string& /*path*/, int /*fd*/) {}
};

}  // namespace setup
