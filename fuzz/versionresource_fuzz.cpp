// Any bytes as a version resource block: every query must stay inside the block.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "setup/verlib/versionresource.h"

namespace {

void checkInside(const std::uint8_t* data, std::size_t size, const verlib::VersionNode& node) {
    const auto inside = [&](const std::uint8_t* p, std::size_t n) {
        // The size test comes first because size - n is unsigned and would wrap for a larger n.
        // With size 10 and n 4, p may lie at most 6 bytes after data.
        return p >= data && n <= size && p - data <= static_cast<std::ptrdiff_t>(size - n);
    };
    // The order matters: keyEnd is read only once it is known to point at a byte of the block.
    if (!inside(node.whole.data(), node.whole.size()) ||
        !inside(node.value.data(), node.value.size()) || !inside(node.keyEnd, 1) ||
        *node.keyEnd != 0) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const verlib::ByteSpan block(data, size);
    static const char* const kQueries[] = {
        "\\",
        "",
        "\\VarFileInfo\\Translation",
        "\\StringFileInfo\\040904E4\\FileDescription",
        "\\StringFileInfo\\040904e4\\FileVersion",
        "\\StringFileInfo\\040904E4\\CompanyName",
        "StringFileInfo\\\\040904E4\\\\LegalCopyright\\",
        "\\StringFileInfo",
        "\\StringFileInfo\\040904E4\\FileVersion\\Deeper",
    };
    for (const char* query : kQueries) {
        if (const auto node = verlib::queryVersionValue(block, query)) {
            checkInside(data, size, *node);
            // The length test drops the bare 15-character \StringFileInfo, and the prefix test
            // drops \VarFileInfo\Translation, which is long enough but holds numbers. An empty
            // value has no byte to search and passes.
            if (node->value.size() > 0 && std::strlen(query) > 20 &&
                std::memchr(node->value.data(), 0, node->value.size()) == nullptr &&
                std::strncmp(query, "\\StringFileInfo", 15) == 0) {
                __builtin_trap();  // a string handed out without its NUL
            }
        }
    }
    verlib::readFixedInfo(block);
    verlib::firstTranslation(block);
    verlib::isVersionBlock(block);
    return 0;
}
