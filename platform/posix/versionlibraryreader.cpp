/*
 * Fetches the descriptive texts stored in a program file's version resource. Each read loads the
 * version library anew and lets it go on return, so nothing is kept between calls. The steps
 * depend on each other: the size allows the block to be read, the block holds the translation
 * entry, and that entry names the table with the texts. A failure up to the translation gives
 * nullopt, while a missing text only leaves its own field empty.
 */
#include "platform/posix/versionlibraryreader.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/posix/library.h"
#include "platform/versionlibrary.h"

namespace platform {

namespace {

// Our programs' information takes a few hundred bytes; anything much larger is
// not a version resource worth reading into memory.
constexpr std::uint32_t kLargestInfo = 1u << 20;

class VersionLibrary {
public:
    VersionLibrary() : module_(LoadLibrary(kVersionLibraryName)) {
        // The three pointers stay null here, so usable() is false.
        if (isLoadError(module_)) {
            return;
        }
        // The compiler cannot check these casts: each type must match the real signature of the
        // function looked up by name.
        infoSize_ = reinterpret_cast<GetFileVersionInfoSizeProc>(
            GetProcAddress(module_, "GetFileVersionInfoSize"));
        info_ =
            reinterpret_cast<GetFileVersionInfoProc>(GetProcAddress(module_, "GetFileVersionInfo"));
        query_ = reinterpret_cast<VerQueryValueProc>(GetProcAddress(module_, "VerQueryValue"));
    }
    ~VersionLibrary() { FreeLibrary(module_); }
    // A copy would free the same module a second time.
    VersionLibrary(const VersionLibrary&) = delete;
    VersionLibrary& operator=(const VersionLibrary&) = delete;

    bool usable() const { return infoSize_ && info_ && query_; }

    std::vector<unsigned char> read(const std::string& file) const {
        std::uint32_t handle = 0;
        const std::uint32_t size = infoSize_(file.c_str(), &handle);
        // The size is checked before it decides an allocation. Exactly 1 MiB, 1,048,576 bytes, is
        // still accepted.
        if (size == 0 || size > kLargestInfo) {
            return {};
        }
        std::vector<unsigned char> block(size);
        if (!info_(file.c_str(), handle, size, block.data())) {
            return {};
        }
        return block;
    }

    // The value at `path`, its length in `length`; null when there is none.
    const void* query(const std::vector<unsigned char>& block, const std::string& path,
                      unsigned& length) const {
        void* value = nullptr;
        length = 0;
        if (!query_(block.data(), path.c_str(), &value, &length) || !value) {
            return nullptr;
        }
        // Points into the block, so it must not be used after the block is gone.
        return value;
    }

private:
    ModuleHandle module_;
    GetFileVersionInfoSizeProc infoSize_ = nullptr;
    GetFileVersionInfoProc info_ = nullptr;
    VerQueryValueProc query_ = nullptr;
};

}  // namespace

std::optional<VersionTexts> VersionLibraryReader::read(const std::string& file) const {
    const VersionLibrary library;
    // usable() has to be asked first, since read and query call through the pointers without a
    // test.
    if (!library.usable() || file.empty()) {
        return std::nullopt;
    }
    const std::vector<unsigned char> block = library.read(file);
    if (block.empty()) {
        return std::nullopt;
    }
    unsigned length = 0;
    const void* translation = library.query(block, "\\VarFileInfo\\Translation", length);
    // One entry is a language and a character set, 16 bits each.
    if (!translation || length < 2 * sizeof(std::uint16_t)) {
        return std::nullopt;
    }
    // Copied out because the address may not be aligned for 16-bit access. Only the first entry is
    // used, even if the resource lists more languages.
    std::uint16_t pair[2];
    std::memcpy(pair, translation, sizeof pair);
    char table[16];
    // The language fills the upper half and the character set the lower: 0x0409 and 0x04b0 give
    // "040904b0".
    std::snprintf(table, sizeof table, "%08lx",
                  (static_cast<unsigned long>(pair[0]) << 16) | pair[1]);

    const auto text = [&](const char* key) {
        unsigned size = 0;
        const void* value =
            library.query(block, std::string("\\StringFileInfo\\") + table + "\\" + key, size);
        if (!value || size == 0) {
            return std::string();
        }
        const char* chars = static_cast<const char*>(value);
        // Stops at the first null but never reads beyond size, so a counted terminator is dropped
        // and a value without one is still bounded.
        return std::string(chars, strnlen(chars, size));
    };
    return VersionTexts{text("FileDescription"), text("FileVersion"), text("LegalCopyright"),
                        text("CompanyName")};
}

}  // namespace platform
