#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace setup {

// The folders a run of Setup is about to make before a manifest records them, or
// to remove after it removed the manifest that recorded them: named first in a
// record of their own in the home folder (~/.kronodex-setup.unfinished), outside
// every folder concerned, and synced with its folder, so that what a kill or a
// power loss leaves in between is finished by the next run.
class UnfinishedFolders {
public:
    // Names `folders` (replacing what was named); false with `why` when the
    // record cannot be written.
    static bool Note(const std::vector<std::filesystem::path>& folders, std::string& why);
    // The folders are recorded elsewhere now, or gone: the record goes.
    static void Clear();
    // Removes each folder a killed run named, deepest first and only when empty,
    // then the record. True when there was a record.
    static bool Finish();
};

}  // namespace setup
