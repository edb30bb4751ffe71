#include "setup/verlib/elfsection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A 64-bit little-endian ELF file of a header, a string table, one payload and
// the section table at its end: null section, string table, ".kxversion".
struct TinyElf {
    std::string strings = std::string("\0.shstrtab\0.kxversion\0", 22);
    std::string payload = "version bytes";
    std::uint16_t stringIndex = 1;

    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out(64, 0);
        const auto put = [&out](std::size_t at, std::uint64_t value, std::size_t width) {
            for (std::size_t i = 0; i < width; ++i) {
                out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
            }
        };
        out[0] = 0x7f, out[1] = 'E', out[2] = 'L', out[3] = 'F', out[4] = 2, out[5] = 1, out[6] = 1;
        const std::size_t stringsAt = out.size();
        out.insert(out.end(), strings.begin(), strings.end());
        const std::size_t payloadAt = out.size();
        out.insert(out.end(), payload.begin(), payload.end());
        const std::size_t tableAt = out.size();
        out.resize(tableAt + 3 * 64, 0);
        put(40, tableAt, 8);
        put(58, 64, 2);
        put(60, 3, 2);
        put(62, stringIndex, 2);
        const auto section = [&](std::size_t index, std::uint32_t name, std::uint32_t type,
                                 std::size_t offset, std::size_t size) {
            const std::size_t at = tableAt + index * 64;
            put(at, name, 4);
            put(at + 4, type, 4);
            put(at + 24, offset, 8);
            put(at + 32, size, 8);
        };
        section(1, 1, 3, stringsAt, strings.size());
        section(2, static_cast<std::uint32_t>(strings.find(".kxversion")), 1, payloadAt,
                payload.size());
        return out;
    }
};

std::optional<std::vector<std::uint8_t>> find(const TinyElf& elf, std::string_view name) {
    const std::vector<std::uint8_t> bytes = elf.bytes();
    return verlib::readElfSection(verlib::ByteSource::fromMemory(bytes), name, 1 << 16);
}

TEST(ElfSection, TheLastNameOfTheStringTableIsFound) {
    TinyElf elf;  // ".kxversion" and its NUL end the string table
    const auto found = find(elf, ".kxversion");
    ASSERT_TRUE(found);
    EXPECT_EQ(std::string(found->begin(), found->end()), elf.payload);
    // Without its NUL inside the table the name is not there.
    elf.strings.pop_back();
    EXPECT_FALSE(find(elf, ".kxversion"));
}

// The string table's index must name one of the sections: one equal to the
// count lies behind the table and is refused (the sanitizers catch any read).
TEST(ElfSection, AStringTableIndexOfTheSectionCountIsRefused) {
    TinyElf elf;
    for (const std::uint16_t index : {std::uint16_t(3), std::uint16_t(4)}) {
        elf.stringIndex = index;
        EXPECT_EQ(find(elf, ".kxversion").has_value(), false) << index;
    }
    elf.stringIndex = 1;
    EXPECT_TRUE(find(elf, ".kxversion"));
}

}  // namespace
