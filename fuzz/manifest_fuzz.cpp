// Manifest text into the parser; what it accepts must be written back and read
// again to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "setup/manifest/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto manifest = setup::ParseManifest(text, why);
    if (!manifest) {
        return 0;
    }
    std::string written;
    if (!setup::ManifestText(*manifest, written, why)) {
        std::abort();  // every path the parser takes can be written
    }
    const auto again = setup::ParseManifest(written, why);
    if (!again || again->incomplete != manifest->incomplete ||
        again->entries.size() != manifest->entries.size()) {
        std::abort();
    }
    std::string rewritten;
    if (!setup::ManifestText(*again, rewritten, why) || rewritten != written) {
        std::abort();
    }
    return 0;
}
