#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace setup {

// The folders a run of Setup is about to make before a manifest records them, or
// to remove after it removed the manifest that recorded them: named first in a
// record of their own in the user's runtime folder ($XDG_RUNTIME_DIR), outside
// every folder concerned, and synced, so that what a kill leaves in between is
// finished by the next run. Without a runtime folder nothing is recorded.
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
