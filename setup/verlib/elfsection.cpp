#include "setup/verlib/elfsection.h"

#include <array>
#include <cstring>

namespace verlib {

namespace {

constexpr std::uint8_t kClass32 = 1;
constexpr std::uint8_t kClass64 = 2;
constexpr std::uint8_t kLittleEndian = 1;
constexpr std::uint32_t kSectionNoBits = 8;
constexpr std::uint32_t kExtendedIndex = 0xFFFF;

// Field offsets and sizes of the two ELF classes.
struct Layout {
    std::size_t headerSize, shoff, shentsize, shnum, shstrndx;
    std::size_t sectionSize, name, type, offset, size, link;
    bool wide;  // 64-bit addresses and sizes
};

constexpr Layout kLayout32{52, 32, 46, 48, 50, 40, 0, 4, 16, 20, 24, false};
constexpr Layout kLayout64{64, 40, 58, 60, 62, 64, 0, 4, 24, 32, 40, true};

std::uint64_t little(const std::uint8_t* p, std::size_t bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = bytes; i > 0; --i) {
        value = value << 8 | p[i - 1];
    }
    return value;
}

struct Section {
    std::uint32_t name = 0;
    std::uint32_t type = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t link = 0;
};

class ElfReader {
public:
    ElfReader(const ByteSource& source, const Layout& layout) : source_(source), l_(layout) {}

    bool readHeader() {
        std::array<std::uint8_t, 64> h{};
        if (!source_.read(0, h.data(), l_.headerSize)) {
            return false;
        }
        const std::size_t word = l_.wide ? 8 : 4;
        shoff_ = little(&h[l_.shoff], word);
        shentsize_ = little(&h[l_.shentsize], 2);
        count_ = little(&h[l_.shnum], 2);
        strndx_ = static_cast<std::uint32_t>(little(&h[l_.shstrndx], 2));
        if (shoff_ == 0 || shentsize_ < l_.sectionSize) {
            return false;
        }
        if (count_ == 0 || strndx_ == kExtendedIndex) {
            // Many sections: the real count and index live in section 0.
            Section first;
            if (!readSection(0, first)) {
                return false;
            }
            if (count_ == 0) {
                count_ = first.size;
            }
            if (strndx_ == kExtendedIndex) {
                strndx_ = first.link;
            }
        }
        // The whole table must lie inside the file (no overflow: count <= size / entsize).
        const std::uint64_t size = source_.size();
        return shoff_ <= size && count_ <= (size - shoff_) / shentsize_ && strndx_ < count_;
    }

    bool readSection(std::uint64_t index, Section& section) const {
        std::array<std::uint8_t, 64> s{};
        if (index >= (source_.size() / shentsize_) ||
            !source_.read(shoff_ + index * shentsize_, s.data(), l_.sectionSize)) {
            return false;
        }
        const std::size_t word = l_.wide ? 8 : 4;
        section.name = static_cast<std::uint32_t>(little(&s[l_.name], 4));
        section.type = static_cast<std::uint32_t>(little(&s[l_.type], 4));
        section.offset = little(&s[l_.offset], word);
        section.size = little(&s[l_.size], word);
        section.link = static_cast<std::uint32_t>(little(&s[l_.link], 4));
        return true;
    }

    // Whether the name at `offset` in the string table equals `name`.
    bool nameIs(const Section& strings, std::uint32_t offset, std::string_view name) const {
        if (offset >= strings.size || name.size() + 1 > strings.size - offset) {
            return false;
        }
        std::vector<char> text(name.size() + 1);
        return source_.read(strings.offset + offset, text.data(), text.size()) &&
               text.back() == '\0' && std::memcmp(text.data(), name.data(), name.size()) == 0;
    }

    std::optional<std::vector<std::uint8_t>> find(std::string_view name, std::size_t maxSize) {
        Section strings;
        if (!readSection(strndx_, strings) || strings.type == kSectionNoBits ||
            strings.offset > source_.size() || strings.size > source_.size() - strings.offset) {
            return std::nullopt;
        }
        for (std::uint64_t i = 0; i < count_; ++i) {
            Section section;
            if (!readSection(i, section)) {
                return std::nullopt;
            }
            if (section.type == kSectionNoBits || !nameIs(strings, section.name, name)) {
                continue;
            }
            if (section.size > maxSize) {
                return std::nullopt;
            }
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(section.size));
            if (!source_.read(section.offset, bytes.data(), bytes.size())) {
                return std::nullopt;
            }
            return bytes;
        }
        return std::nullopt;
    }

private:
    const ByteSource& source_;
    const Layout& l_;
    std::uint64_t shoff_ = 0;
    std::uint64_t shentsize_ = 0;
    std::uint64_t count_ = 0;
    std::uint32_t strndx_ = 0;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> readElfSection(const ByteSource& source,
                                                        std::string_view name,
                                                        std::size_t maxSize) {
    std::array<std::uint8_t, 16> ident{};
    if (!source.read(0, ident.data(), ident.size()) ||
        std::memcmp(ident.data(),
                    "\x7F"
                    "ELF",
                    4) != 0 ||
        ident[5] != kLittleEndian) {
        return std::nullopt;
    }
    if (ident[4] != kClass32 && ident[4] != kClass64) {
        return std::nullopt;
    }
    ElfReader reader(source, ident[4] == kClass64 ? kLayout64 : kLayout32);
    if (!reader.readHeader()) {
        return std::nullopt;
    }
    return reader.find(name, maxSize);
}

}  // namespace verlib
