#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace verlib {

// The name of the ELF section that carries a file's version resource.
inline constexpr char kVersionSection[] = ".kxversion";

struct VersionFileRead {
    std::optional<std::vector<std::uint8_t>> block;  // the resource, root length long
    int openErrno = 0;                               // errno when the file could not be opened
};

// Reads the version resource of the file at `path` ("\" or "/" separators): the
// ".kxversion" section of an ELF file, whose start must be a well-formed
// "VS_VERSION_INFO" node. No block for other files.
VersionFileRead readVersionResource(const std::string& path);

}  // namespace verlib
