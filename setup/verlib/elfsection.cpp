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
// The most sections a file may have: what a 16-bit count holds. Our own files have
// a few dozen; a larger claim is a damaged or hostile file.
constexpr std::uint64_t kMaxSections = 65535;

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

// Section name tables up to this size are read whole.
constexpr std::uint64_t kNamesReadWhole = 64 * 1024;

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
        const std::uint64_t entrySize = little(&h[l_.shentsize], 2);
        std::uint64_t count = little(&h[l_.shnum], 2);
        strndx_ = static_cast<std::uint32_t>(little(&h[l_.shstrndx], 2));
        // Entries of another size are no table of this class.
        if (shoff_ == 0 || entrySize != l_.sectionSize) {
            return false;
        }
        if (count == 0 || strndx_ == kExtendedIndex) {
            // Many sections: the real count and index live in section 0.
            if (!readTable(1)) {
                return false;
            }
            const Section first = section(0);
            if (count == 0) {
                count = first.size;
            }
            if (strndx_ == kExtendedIndex) {
                strndx_ = first.link;
            }
        }
        // One read of the whole table, bounded by the count a plain header can give:
        // a sparse file claiming a huge table must not cost a read per entry.
        return count > 0 && count <= kMaxSections && strndx_ < count && readTable(count);
    }

    Section section(std::uint64_t index) const {
        const std::uint8_t* s = table_.data() + index * l_.sectionSize;
        const std::size_t word = l_.wide ? 8 : 4;
        Section entry;
        entry.name = static_cast<std::uint32_t>(little(&s[l_.name], 4));
        entry.type = static_cast<std::uint32_t>(little(&s[l_.type], 4));
        entry.offset = little(&s[l_.offset], word);
        entry.size = little(&s[l_.size], word);
        entry.link = static_cast<std::uint32_t>(little(&s[l_.link], 4));
        return entry;
    }

    // Whether the name at `offset` in the string table equals `name`; from
    // `names` (the whole table) when it was read at once.
    bool nameIs(const Section& strings, const std::vector<char>& names, std::uint32_t offset,
                std::string_view name) const {
        if (offset >= strings.size || name.size() + 1 > strings.size - offset) {
            return false;
        }
        if (!names.empty()) {
            return names[offset + name.size()] == '\0' &&
                   std::memcmp(names.data() + offset, name.data(), name.size()) == 0;
        }
        std::vector<char> text(name.size() + 1);
        return source_.read(strings.offset + offset, text.data(), text.size()) &&
               text.back() == '\0' && std::memcmp(text.data(), name.data(), name.size()) == 0;
    }

    std::optional<std::vector<std::uint8_t>> find(std::string_view name, std::size_t maxSize) {
        const Section strings = section(strndx_);
        if (strings.type == kSectionNoBits || strings.offset > source_.size() ||
            strings.size > source_.size() - strings.offset) {
            return std::nullopt;
        }
        // A table of ordinary size is read in one go rather than a read per name.
        std::vector<char> names;
        if (strings.size <= kNamesReadWhole) {
            names.resize(static_cast<std::size_t>(strings.size));
            if (!source_.read(strings.offset, names.data(), names.size())) {
                return std::nullopt;
            }
        }
        for (std::uint64_t i = 0; i < count_; ++i) {
            const Section entry = section(i);
            if (entry.type == kSectionNoBits || !nameIs(strings, names, entry.name, name)) {
                continue;
            }
            if (entry.size > maxSize) {
                return std::nullopt;
            }
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(entry.size));
            if (!source_.read(entry.offset, bytes.data(), bytes.size())) {
                return std::nullopt;
            }
            return bytes;
        }
        return std::nullopt;
    }

private:
    // Reads the first `count` entries of the table; false when they are not all there.
    bool readTable(std::uint64_t count) {
        const std::uint64_t size = source_.size();
        if (shoff_ > size || count > (size - shoff_) / l_.sectionSize) {
            return false;
        }
        table_.resize(static_cast<std::size_t>(count * l_.sectionSize));
        count_ = count;
        return source_.read(shoff_, table_.data(), table_.size());
    }

    const ByteSource& source_;
    const Layout& l_;
    std::uint64_t shoff_ = 0;
    std::uint64_t count_ = 0;
    std::uint32_t strndx_ = 0;
    std::vector<std::uint8_t> table_;  // the section headers, count_ of them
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
