/*
 * Asks the version library where a file should go and turns its answer into an outcome;
 * `directory` goes in as the proposal and comes back as the recommendation.
 */
#include "setup/install/findinstalllocation.h"

#include <vector>

#include "setup/session/setupsession.h"

namespace setup {

LocateOutcome FindInstallLocation(const VersionEntryPoints& library, bool shared,
                                  const std::string& fileName, std::string& directory,
                                  std::string& currentDirectory) {
    constexpr unsigned kBufferSize = kMaxPathLength + 1;
    // The path must leave room for its NUL, which copy does not write: the zero-filled buffer
    // supplies it.
    if (directory.size() >= kBufferSize) {
        return LocateAbort;
    }
    std::vector<char> proposed(kBufferSize, '\0');
    std::vector<char> current(kBufferSize, '\0');
    directory.copy(proposed.data(), directory.size());
    unsigned proposedLength = kBufferSize;
    unsigned currentLength = kBufferSize;
    // The recommendation overwrites the proposal in the same buffer.
    const unsigned result = library.VerFindFile(shared ? VFFF_ISSHAREDFILE : 0u, fileName.c_str(),
                                                nullptr, proposed.data(), current.data(),
                                                &currentLength, proposed.data(), &proposedLength);
    // Tested before the buffers are read, so both directory arguments stay unchanged on an abort.
    if (result & VFF_BUFFTOOSMALL) {
        return LocateAbort;
    }
    directory = proposed.data();
    currentDirectory = current.data();
    // An empty current directory means no existing copy was found, so there is nothing to keep.
    if ((result & VFF_CURNEDEST) && !currentDirectory.empty()) {
        return LocateKeepOld;
    }
    return LocateInstall;
}

}  // namespace setup
