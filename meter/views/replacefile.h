#pragma once

#include <string>

namespace meter {

// Replaces the file at `path` by `bytes` as a whole: a temporary file beside it
// is written, synced and renamed over it, and the directory synced, so the file
// is at every moment either the old or the new one. A symbolic link is written
// through (its target is replaced); an existing file keeps its permissions, a
// new one gets 0666 less the umask. On failure the old file is untouched, no
// temporary file is left, `error` says why and false is returned.
bool ReplaceFileAtomically(const std::string& path, const std::string& bytes, std::string* error);

}  // namespace meter
