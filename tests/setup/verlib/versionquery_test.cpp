/*
 * Tests reading version blocks with GetFileVersionInfoSize, GetFileVersionInfo and VerQueryValue,
 * the language names, and the text descriptions that blocks are built from. Blocks come from built
 * programs and fixtures through versionBlock, from ELF files that writeElfClaiming lays out with a
 * chosen section count, or from parseVersionDescription followed by buildVersionBlock. Reading a
 * file goes in a fixed order: ask for the size, copy that many bytes, then query the copy. Several
 * output variables start at a value the call must replace, so a result that was never written
 * shows up as a failure.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "setup/verlib/verlib.h"
#include "tests/setup/support/fifo.h"
#include "tests/setup/verlib/fixtures.h"
#include "tests/support/tempdir.h"
#include "tools/versioninfo/versionblock.h"
#include "tools/versioninfo/versiondescription.h"

using setuptest::fixture;

namespace {

std::vector<std::uint8_t> versionBlock(const std::string& path) {
    // Starts nonzero so that the check below proves the call itself wrote 0, even when it finds no
    // version information.
    std::uint32_t handle = 7;
    const std::uint32_t size = GetFileVersionInfoSize(path.c_str(), &handle);
    // EXPECT is used because ASSERT returns without a value and so compiles only in void
    // functions. Callers have to check the returned block for emptiness themselves.
    EXPECT_EQ(handle, 0u);
    std::vector<std::uint8_t> block(size);
    if (size > 0) {
        EXPECT_TRUE(GetFileVersionInfo(path.c_str(), handle, size, block.data()));
    }
    return block;
}

// The string at `query`, or "<none>".
std::string queryString(const std::vector<std::uint8_t>& block, const std::string& query) {
    void* value = nullptr;
    unsigned length = 0;
    // The empty block is ruled out first, as its data() may be null.
    if (block.empty() || !VerQueryValue(block.data(), query.c_str(), &value, &length)) {
        return "<none>";
    }
    // A value that is present but empty gives "", which keeps it apart from a missing one. Other
    // values are read up to their NUL, so the NUL counted in length is not part of the result.
    return length == 0 ? std::string() : std::string(static_cast<const char*>(value));
}

}  // namespace

#ifdef KX_HAVE_KRONODEX
TEST(VersionQuery, MeterProgramCarriesItsVersionStrings) {
    const auto block = versionBlock(std::string(KX_BIN_DIR) + "/kronodex");
    ASSERT_FALSE(block.empty());
    // The About dialog reads the whole resource into 512 bytes.
    EXPECT_LE(block.size(), 512u);
    void* value = nullptr;
    unsigned length = 0;
    ASSERT_TRUE(VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &value, &length));
    // Four bytes are one pair of 16-bit words, so the program has exactly one translation.
    ASSERT_EQ(length, 4u);
    std::uint16_t translation[2];
    // Copied rather than cast, since nothing here promises that the value is aligned for 16-bit
    // access.
    std::memcpy(translation, value, sizeof translation);
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 0x04E4);
    char prefix[40];
    // The two words join into one number, 0x0409 << 16 | 0x04E4 = 0x040904E4, printed as 040904e4.
    // The width of 8 keeps the leading zero, without which the key would not match. The prefix
    // takes 25 characters and a NUL, well within the 40.
    std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%08lx\\",
                  static_cast<unsigned long>(translation[0]) << 16 | translation[1]);
    EXPECT_EQ(queryString(block, std::string(prefix) + "FileDescription"), "Internet Tickwise©");
    EXPECT_EQ(queryString(block, std::string(prefix) + "FileVersion"), "2.1d");
    EXPECT_EQ(queryString(block, std::string(prefix) + "CompanyName"), "Kronodex developers");
    EXPECT_NE(queryString(block, std::string(prefix) + "LegalCopyright"), "<none>");
}
#endif

TEST(VersionQuery, OwnLibrariesCarryVersionInformation) {
    for (const char* library : {"VER.DLL", "LZExpand.DLL"}) {
        const auto block = versionBlock(std::string(KX_BIN_DIR) + "/" + library);
        ASSERT_FALSE(block.empty()) << library;
        // The stored name must equal the file's name on disk, including its case.
        EXPECT_EQ(queryString(block, "\\StringFileInfo\\040904E4\\OriginalFilename"), library);
        void* value = nullptr;
        unsigned length = 0;
        ASSERT_TRUE(VerQueryValue(block.data(), "\\", &value, &length));
        ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
        VS_FIXEDFILEINFO info;
        std::memcpy(&info, value, sizeof info);
        EXPECT_EQ(info.dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(info.dwFileType, 2u);  // a library
        // Each half packs two 16-bit numbers, high word first: 2 and 1 here, 0 and 4 in the next,
        // which together make version 2.1.0.4.
        EXPECT_EQ(info.dwFileVersionMS, 0x00020001u);
        EXPECT_EQ(info.dwFileVersionLS, 0x00000004u);
    }
}

TEST(VersionQuery, KeysMatchWithoutRegardToCaseAndMissingOnesFail) {
    const auto block = versionBlock(fixture("german").string());
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(queryString(block, "\\StringFileInfo\\040704e4\\FileDescription"), "Fixture german");
    EXPECT_EQ(queryString(block, "\\stringfileinfo\\040704E4\\filedescription"), "Fixture german");
    // The leading backslash may be left out, and a doubled one counts as a single separator.
    EXPECT_EQ(queryString(block, "StringFileInfo\\040704E4\\\\FileVersion"), "2.0.0.0");
    // The three misses fail at different depths: an absent language table, an absent string in a
    // table that exists, and an absent top-level block.
    EXPECT_EQ(queryString(block, "\\StringFileInfo\\040904E4\\FileDescription"), "<none>");
    EXPECT_EQ(queryString(block, "\\StringFileInfo\\040704E4\\Comments"), "<none>");
    EXPECT_EQ(queryString(block, "\\NoSuchBlock"), "<none>");
}

TEST(VersionQuery, FilesWithoutVersionInformation) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.path() / "data.txt", "just text");
    for (const std::string& path :
         {fixture("noversion").string(), (dir.path() / "data.txt").string(),
          (dir.path() / "missing").string(), std::string()}) {
        // Set again for each path, so a value left by the previous one cannot hide a missing
        // write; the handle's own value is not checked here.
        std::uint32_t handle = 1;
        EXPECT_EQ(GetFileVersionInfoSize(path.c_str(), &handle), 0u) << path;
        std::uint8_t buffer[64] = {};
        EXPECT_FALSE(GetFileVersionInfo(path.c_str(), 0, sizeof buffer, buffer)) << path;
    }
    // A null path is answered with 0, and the handle pointer may be null as well.
    EXPECT_EQ(GetFileVersionInfoSize(nullptr, nullptr), 0u);
    // Only regular files are read; a FIFO must not hang the reader in open.
    std::uint32_t fromFifo = 1;
    EXPECT_TRUE(setuptest::returnsWithoutBlocking(dir.path() / "fifo", [&] {
        fromFifo = GetFileVersionInfoSize((dir.path() / "fifo").c_str(), nullptr);
    })) << "hangs on a FIFO";
    // The variable began at 1, so 0 shows that the call inside the lambda ran to its end.
    EXPECT_EQ(fromFifo, 0u);
}

namespace {

// Stores the low byte first: 4096 (0x1000) at width 8 becomes 00 10 and six zero bytes. The string
// must already reach offset + width, as indexing does not grow it.
void putLittle(std::string& bytes, std::size_t offset, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) {
        bytes[offset + i] = static_cast<char>(value >> (8 * i));
    }
}

// A 64-bit ELF file at `path` whose section table claims `count` entries, the last
// one the version section holding `block`; the entries between are never written,
// so a large table costs no disk space. `fileSize` pads the file (sparse) further.
void writeElfClaiming(const std::string& path, std::uint64_t count,
                      const std::vector<std::uint8_t>& block, std::uint64_t fileSize = 0) {
    // The block has to end before the table at 4096, so it may hold at most 3584 bytes; the table
    // entries written later would overwrite the rest.
    constexpr std::uint64_t kStrings = 256, kBlock = 512, kTable = 4096, kEntry = 64;
    // The explicit length keeps the embedded NULs. The two names start at offsets 1 and 11, which
    // are the name values passed to entry below.
    const std::string names = std::string("\0.shstrtab\0.kxversion\0", 23);
    std::string head(kTable, '\0');
    // The literal is split after \x7F because the E of ELF is itself a hex digit and would be
    // taken into the escape.
    head.replace(0, 8,
                 "\x7F"
                 "ELF\x02\x01\x01",
                 7);
    putLittle(head, 40, kTable, 8);                      // e_shoff
    putLittle(head, 58, kEntry, 2);                      // e_shentsize
    putLittle(head, 60, count < 0xFF00 ? count : 0, 2);  // e_shnum, 0: in entry 0
    putLittle(head, 62, 1, 2);                           // e_shstrndx
    head.replace(kStrings, names.size(), names);
    head.replace(kBlock, block.size(), reinterpret_cast<const char*>(block.data()), block.size());
    // Builds one 64-byte section header; fields that are not set stay zero.
    const auto entry = [&](std::uint32_t name, std::uint32_t type, std::uint64_t offset,
                           std::uint64_t size) {
        std::string e(kEntry, '\0');
        putLittle(e, 0, name, 4);
        putLittle(e, 4, type, 4);
        putLittle(e, 24, offset, 8);
        putLittle(e, 32, size, 8);
        return e;
    };
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A failure here leaves only this helper, and the calling test goes on.
    ASSERT_GE(fd, 0);
    const auto put = [fd](const std::string& bytes, std::uint64_t at) {
        EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)),
                  static_cast<ssize_t>(bytes.size()));
    };
    put(head, 0);
    // Entry 0 describes no section. From 0xFF00 entries on, the 16-bit header field cannot hold
    // the count, so it stands in this entry's size field: 65535 is stored here, 3 is not.
    put(entry(0, 0, 0, count < 0xFF00 ? 0 : count), kTable);
    put(entry(1, 3, kStrings, names.size()), kTable + kEntry);
    // The count must be at least 3, or this entry would land on the string table's entry or on
    // entry 0.
    put(entry(11, 1, kBlock, block.size()), kTable + (count - 1) * kEntry);
    // The last entry already ends the file at the table's end, 4288 bytes for 3 entries, so this
    // changes the size only when fileSize is larger.
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(std::max(fileSize, kTable + count * kEntry))), 0);
    ::close(fd);
}

}  // namespace

TEST(VersionQuery, SectionTableIsBoundedToWhatItsCountCanHold) {
    const auto block = versionBlock(fixture("newer").string());
    ASSERT_FALSE(block.empty());
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "claims.dll").string();
    struct Case {
        std::uint64_t count;
        std::uint64_t fileSize;
        bool found;
    };
    // 65535 entries are still searched to the last one, which also covers the count kept in entry
    // 0. With 65536 the section is really there, yet it must not be found.
    for (const Case& c : {Case{3, 0, true}, Case{65535, 0, true}, Case{65536, 0, false},
                          Case{16u << 20, 1u << 30, false}}) {
        writeElfClaiming(path, c.count, block, c.fileSize);
        EXPECT_EQ(GetFileVersionInfoSize(path.c_str(), nullptr) > 0, c.found) << c.count;
    }
}

TEST(VersionQuery, CutCopyIsQueriedOnlyAsFarAsItReaches) {
    const std::string path = fixture("newer").string();
    const std::uint32_t size = GetFileVersionInfoSize(path.c_str(), nullptr);
    // Makes every cut below shorter than the whole block, including size - 1.
    ASSERT_GT(size, 120u);
    // The copy is placed at the end of a guarded buffer: reading past it is caught by
    // the sanitizer build.
    std::uint8_t tiny[3];
    // Three bytes are refused outright, while the loop's smallest cut, 4, must be accepted.
    EXPECT_FALSE(GetFileVersionInfo(path.c_str(), 0, sizeof tiny, tiny));
    for (const std::uint32_t cut : {4u, 60u, 120u, size - 1}) {
        std::vector<std::uint8_t> block(cut);
        ASSERT_TRUE(GetFileVersionInfo(path.c_str(), 0, cut, block.data()));
        void* value = nullptr;
        unsigned length = 0;
        // The results of these two queries are ignored, since a cut may or may not reach the
        // strings; they run only to show that no read passes the end.
        VerQueryValue(block.data(), "\\StringFileInfo\\040904E4\\FileVersion", &value, &length);
        VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &value, &length);
        const bool hasFixed = VerQueryValue(block.data(), "\\", &value, &length);
        // The fixed information ends at byte 72, so cuts of 4 and 60 must fail and the longer ones
        // succeed.
        EXPECT_EQ(hasFixed, cut >= 4 + 16 + 52) << cut;
    }
}

TEST(VersionQuery, EmptyStringValueHasLengthZero) {
    versioninfo::VersionDescription d;
    std::string error;
    ASSERT_TRUE(versioninfo::parseVersionDescription(
        "[Fixed]\nFileVersion=1.2.3.4\n[040904E4]\nComments=\nProductName=Demo\n", d, error))
        << error;
    const auto block = versioninfo::buildVersionBlock(d);
    ASSERT_TRUE(block.has_value());
    void* value = nullptr;
    unsigned length = 99;
    ASSERT_TRUE(
        VerQueryValue(block->data(), "\\StringFileInfo\\040904E4\\Comments", &value, &length));
    EXPECT_EQ(length, 0u);
    // Even with length 0 the value must point to a readable NUL.
    EXPECT_STREQ(static_cast<const char*>(value), "");
    ASSERT_TRUE(
        VerQueryValue(block->data(), "\\StringFileInfo\\040904E4\\ProductName", &value, &length));
    EXPECT_EQ(length, 5u);  // the NUL is counted
}

TEST(VersionQuery, ValuesAreHandedOutOnlyWhenWhole) {
    versioninfo::VersionDescription d;
    std::string error;
    ASSERT_TRUE(versioninfo::parseVersionDescription(
        "[Fixed]\nFileVersion=1.2.3.4\n[040904E4]\nProductName=Demo\n", d, error))
        << error;
    const auto built = versioninfo::buildVersionBlock(d);
    ASSERT_TRUE(built.has_value());
    const std::vector<std::uint8_t> whole = *built;
    // Gives the offset of the first match. When there is none the test has already failed, and 0
    // merely keeps the later indexing in range.
    const auto at = [&whole](const std::string& text) {
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        const auto it = std::search(whole.begin(), whole.end(), bytes.begin(), bytes.end());
        EXPECT_NE(it, whole.end()) << "no " << text;
        return it == whole.end() ? std::size_t{0} : static_cast<std::size_t>(it - whole.begin());
    };
    struct Case {
        const char* what;
        std::size_t offset;  // the byte changed
        std::uint8_t value;
        const char* query;
    };
    // Each case changes one byte: the NUL after Demo, at offset 4 of the match; the first
    // signature byte; and the length at offset 2, where 40 is less than the 52 bytes of
    // VS_FIXEDFILEINFO.
    const std::vector<Case> cases = {
        {"string without its NUL", at(std::string("Demo\0", 5)) + 4, 'x',
         "\\StringFileInfo\\040904E4\\ProductName"},
        {"fixed information without its signature", at("\xBD\x04\xEF\xFE"), 0, "\\"},
        {"fixed information cut short", 2, 40, "\\"},
    };
    for (const Case& c : cases) {
        void* value = nullptr;
        unsigned length = 0;
        // The undamaged block must answer the same query, so that the refusal below can only come
        // from the changed byte.
        EXPECT_TRUE(VerQueryValue(whole.data(), c.query, &value, &length)) << "whole: " << c.what;
        std::vector<std::uint8_t> damaged = whole;
        damaged[c.offset] = c.value;
        EXPECT_FALSE(VerQueryValue(damaged.data(), c.query, &value, &length)) << c.what;
    }
}

TEST(VersionQuery, LanguageNames) {
    char name[64];
    // When the name fits, the result leaves out the NUL: 12 here.
    EXPECT_EQ(VerLanguageName(0x0409, name, sizeof name), std::strlen("U.S. English"));
    EXPECT_STREQ(name, "U.S. English");
    VerLanguageName(0x0407, name, sizeof name);
    EXPECT_STREQ(name, "German");
    VerLanguageName(0x0000, name, sizeof name);
    EXPECT_STREQ(name, "Language Neutral");
    VerLanguageName(0x7777, name, sizeof name);
    EXPECT_STREQ(name, "Unknown language");
    char small[5];
    // When it does not fit, the result is the size needed with the NUL, 13, and the buffer gets as
    // much as it can hold, four characters and a NUL.
    EXPECT_EQ(VerLanguageName(0x0409, small, sizeof small), std::strlen("U.S. English") + 1);
    EXPECT_STREQ(small, "U.S.");
    EXPECT_EQ(VerLanguageName(0x0409, nullptr, 0), std::strlen("U.S. English") + 1);
}

TEST(VersionDescription, RefusesMalformedDescriptions) {
    // Among these, 70000 exceeds the 65535 a 16-bit version part can hold, and the repeated
    // section differs only in case, so section names must be compared without regard to it.
    const std::vector<std::string> bad = {
        "",
        "[Fixed]\nFileVersion=1.2.3.4\n",
        "[040904E4]\nnoequals\n",
        "key=value\n[040904E4]\n",
        "[Fixed]\nFileVersion=1.2.3\n[040904E4]\n",
        "[Fixed]\nFileVersion=1.2.3.70000\n[040904E4]\n",
        "[Fixed]\nFileType=x\n[040904E4]\n",
        "[Fixed]\nColour=1\n[040904E4]\n",
        "[0409]\n",
        "[040904E4]\n[040904e4]\n",
        "[Strings]\n",
    };
    for (const std::string& text : bad) {
        versioninfo::VersionDescription d;
        std::string error;
        EXPECT_FALSE(versioninfo::parseVersionDescription(text, d, error)) << text;
        EXPECT_FALSE(error.empty());
    }
    versioninfo::VersionDescription big;
    std::string error;
    std::string text = "[040904E4]\n";
    // Keys and values alone come to 4,090 + 63,000 = 67,090 bytes, more than a 16-bit length can
    // express. Parsing accepts such a text; building the block is what refuses it.
    for (int i = 0; i < 700; ++i) {
        text += "Key" + std::to_string(i) + "=" + std::string(90, 'v') + "\n";
    }
    ASSERT_TRUE(versioninfo::parseVersionDescription(text, big, error));
    EXPECT_FALSE(versioninfo::buildVersionBlock(big).has_value());
}
