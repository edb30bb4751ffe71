#pragma once

#include "platform/versionreader.h"

namespace platform {

// Version information read through the version library, loaded by name (VER.DLL)
// for each lookup: the buffer sized by GetFileVersionInfoSize, the values taken by
// VerQueryValue. Nothing while the library cannot be loaded or lacks a function.
class VersionLibraryReader final : public VersionReader {
public:
    std::optional<VersionTexts> read(const std::string& file) const override;
};

}  // namespace platform
