#pragma once

#include <cstdint>
#include <string>

namespace verlib {

// The conflict bits between the installed file at `existingPath` and the new one at
// `newPath`: VIF_SRCOLD (lower file version), VIF_DIFFLANG and VIF_DIFFCODEPG (the
// first translations differ in language or code page), VIF_DIFFTYPE (file type,
// subtype or operating system differ), each with VIF_MISMATCH; VIF_MISMATCH alone
// when only the existing file has version information. VIF_CANNOTREADDST when the
// existing file cannot be opened. 0 when neither has version information.
std::uint32_t compareVersionFiles(const std::string& existingPath, const std::string& newPath);

}  // namespace verlib
