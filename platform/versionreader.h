#pragma once

#include <optional>
#include <string>

namespace platform {

// The four texts the About box takes from a program's version information; a
// text the information lacks stays empty.
struct VersionTexts {
    std::string fileDescription;
    std::string fileVersion;
    std::string legalCopyright;
    std::string companyName;
};

// Reads the version information of program files.
class VersionReader {
public:
    virtual ~VersionReader() = default;
    // The texts of `file`'s first translation: the first entry of
    // "\VarFileInfo\Translation" chooses the string table. Nothing when the
    // information or a whole translation entry is missing.
    virtual std::optional<VersionTexts> read(const std::string& file) const = 0;
};

}  // namespace platform
