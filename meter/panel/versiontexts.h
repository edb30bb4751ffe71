#pragma once

#include <optional>
#include <string>

namespace meter {

// The four texts the About box takes from a program's version information; a
// text the information lacks stays empty.
struct VersionTexts {
    std::string fileDescription;
    std::string fileVersion;
    std::string legalCopyright;
    std::string companyName;
};

// Reads them from `file` through the version library, loaded by name (VER.DLL)
// for this one lookup: the buffer sized by GetFileVersionInfoSize, the first
// entry of "\VarFileInfo\Translation" choosing the string table. Nothing when the
// library, the information or a whole translation entry is missing.
std::optional<VersionTexts> ReadVersionTexts(const std::string& file);

}  // namespace meter
