#pragma once

#include <string>

namespace setup {

// What the copy loop needs of one [Files] entry, with its numbers resolved to the
// texts they name. A number that names no entry resolves to an empty text.
struct ResolvedFileEntry {
    std::string diskDescription;
    std::string displayName;
    std::string srcDirPath;
    std::string srcFile;
    std::string dstDirPath;
    std::string dstFile;
    bool shared = false;
};

}  // namespace setup
