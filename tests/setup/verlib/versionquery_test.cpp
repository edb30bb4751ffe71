#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "setup/verlib/verlib.h"
#include "tests/setup/verlib/fixtures.h"
#include "tests/support/tempdir.h"
#include "tools/versioninfo/versionblock.h"
#include "tools/versioninfo/versiondescription.h"

using setuptest::fixture;

namespace {

std::vector<std::uint8_t> versionBlock(const std::string& path) {
    std::uint32_t handle = 7;
    const std::uint32_t size = GetFileVersionInfoSize(path.c_str(), &handle);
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
    if (block.empty() || !VerQueryValue(block.data(), query.c_str(), &value, &length)) {
        return "<none>";
    }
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
    ASSERT_EQ(length, 4u);
    std::uint16_t translation[2];
    std::memcpy(translation, value, sizeof translation);
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 0x04E4);
    char prefix[40];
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
        EXPECT_EQ(queryString(block, "\\StringFileInfo\\040904E4\\OriginalFilename"), library);
        void* value = nullptr;
        unsigned length = 0;
        ASSERT_TRUE(VerQueryValue(block.data(), "\\", &value, &length));
        ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
        VS_FIXEDFILEINFO info;
        std::memcpy(&info, value, sizeof info);
        EXPECT_EQ(info.dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(info.dwFileType, 2u);  // a library
        EXPECT_EQ(info.dwFileVersionMS, 0x00020001u);
        EXPECT_EQ(info.dwFileVersionLS, 0x00000004u);
    }
}

TEST(VersionQuery, KeysMatchWithoutRegardToCaseAndMissingOnesFail) {
    const auto block = versionBlock(fixture("german").string());
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(queryString(block, "\\StringFileInfo\\040704e4\\FileDescription"), "Fixture german");
    EXPECT_EQ(queryString(block, "\\stringfileinfo\\040704E4\\filedescription"), "Fixture german");
    EXPECT_EQ(queryString(block, "StringFileInfo\\040704E4\\\\FileVersion"), "2.0.0.0");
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
        std::uint32_t handle = 1;
        EXPECT_EQ(GetFileVersionInfoSize(path.c_str(), &handle), 0u) << path;
        std::uint8_t buffer[64] = {};
        EXPECT_FALSE(GetFileVersionInfo(path.c_str(), 0, sizeof buffer, buffer)) << path;
    }
    EXPECT_EQ(GetFileVersionInfoSize(nullptr, nullptr), 0u);
}

TEST(VersionQuery, CutCopyIsQueriedOnlyAsFarAsItReaches) {
    const std::string path = fixture("newer").string();
    const std::uint32_t size = GetFileVersionInfoSize(path.c_str(), nullptr);
    ASSERT_GT(size, 120u);
    // The copy is placed at the end of a guarded buffer: reading past it is caught by
    // the sanitizer build.
    std::uint8_t tiny[3];
    EXPECT_FALSE(GetFileVersionInfo(path.c_str(), 0, sizeof tiny, tiny));
    for (const std::uint32_t cut : {4u, 60u, 120u, size - 1}) {
        std::vector<std::uint8_t> block(cut);
        ASSERT_TRUE(GetFileVersionInfo(path.c_str(), 0, cut, block.data()));
        void* value = nullptr;
        unsigned length = 0;
        VerQueryValue(block.data(), "\\StringFileInfo\\040904E4\\FileVersion", &value, &length);
        VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &value, &length);
        const bool hasFixed = VerQueryValue(block.data(), "\\", &value, &length);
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
    EXPECT_STREQ(static_cast<const char*>(value), "");
    ASSERT_TRUE(
        VerQueryValue(block->data(), "\\StringFileInfo\\040904E4\\ProductName", &value, &length));
    EXPECT_EQ(length, 5u);  // the NUL is counted
}

TEST(VersionQuery, LanguageNames) {
    char name[64];
    EXPECT_EQ(VerLanguageName(0x0409, name, sizeof name), std::strlen("U.S. English"));
    EXPECT_STREQ(name, "U.S. English");
    VerLanguageName(0x0407, name, sizeof name);
    EXPECT_STREQ(name, "German");
    VerLanguageName(0x0000, name, sizeof name);
    EXPECT_STREQ(name, "Language Neutral");
    VerLanguageName(0x7777, name, sizeof name);
    EXPECT_STREQ(name, "Unknown language");
    char small[5];
    EXPECT_EQ(VerLanguageName(0x0409, small, sizeof small), std::strlen("U.S. English") + 1);
    EXPECT_STREQ(small, "U.S.");
    EXPECT_EQ(VerLanguageName(0x0409, nullptr, 0), std::strlen("U.S. English") + 1);
}

TEST(VersionDescription, RefusesMalformedDescriptions) {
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
    for (int i = 0; i < 700; ++i) {
        text += "Key" + std::to_string(i) + "=" + std::string(90, 'v') + "\n";
    }
    ASSERT_TRUE(versioninfo::parseVersionDescription(text, big, error));
    EXPECT_FALSE(versioninfo::buildVersionBlock(big).has_value());
}
