// The library's SZDD decoder held to an independent one, libmspack's: on files
// mscompress made, on their QBasic form, cut short and with damaged bytes, the
// library expands exactly what libmspack does, and succeeds exactly when that
// expansion has the length the header declares.
#include <gtest/gtest.h>

#include <mspack.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "setup/lzlib/lzexpand.h"
#include "tests/setup/support/mscompress.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;
using setuptest::mscompressBytes;
using setuptest::noiseBytes;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// libmspack's expansion of `in`, or none when it refuses the file.
std::optional<std::string> referenceExpansion(const fs::path& in, const fs::path& out) {
    msszdd_decompressor* decompressor = mspack_create_szdd_decompressor(nullptr);
    std::optional<std::string> expanded;
    if (msszddd_header* header = decompressor->open(decompressor, in.c_str())) {
        if (decompressor->extract(decompressor, header, out.c_str()) == MSPACK_ERR_OK) {
            expanded = readFile(out);
        }
        decompressor->close(decompressor, header);
    }
    mspack_destroy_szdd_decompressor(decompressor);
    return expanded;
}

// The library's expansion through its public calls, or none when it fails.
std::optional<std::string> libraryExpansion(const fs::path& in, const fs::path& out) {
    OFSTRUCT info{};
    const int source = LZOpenFile(in.c_str(), &info, OF_READ);
    if (source < 0) {
        return std::nullopt;
    }
    const int target = LZOpenFile(out.c_str(), &info, OF_CREATE);
    const long result = CopyLZFile(source, target);
    LZClose(source);
    LZClose(target);
    return result >= 0 ? std::optional<std::string>(readFile(out)) : std::nullopt;
}

std::uint32_t declaredLength(const std::string& file, bool qbasic) {
    const auto* p = reinterpret_cast<const unsigned char*>(file.data() + (qbasic ? 8 : 10));
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The same data behind the QBasic header, whose window starts two bytes earlier.
std::string asQbasic(const std::string& szdd) {
    return std::string("SZ \x88\xF0\x27\x33\xD1", 8) + szdd.substr(10, 4) + szdd.substr(14);
}

}  // namespace

TEST(LzExpandReference, ExpandsAsLibmspackDoes) {
    testsupport::TempDir dir;
    const std::string text = [] {
        std::string t;
        for (int i = 0; t.size() < 300000; ++i) {
            t += "line " + std::to_string(i % 97) + " of a text that repeats itself\r\n";
        }
        return t;
    }();
    // mscompress writes empty files and files of a few bytes wrongly: none here is
    // that short.
    const std::vector<std::string> originals = {
        std::string(18, ' '),
        std::string(4095, 'x'),
        std::string(4113, 'y'),
        noiseBytes(70000, 3),
        text,
        text.substr(0, 65536) + noiseBytes(9000, 4),
    };
    std::vector<std::string> files;
    for (std::size_t i = 0; i < originals.size(); ++i) {
        const std::string szdd =
            readFile(mscompressBytes(dir.path() / ("o" + std::to_string(i)), originals[i]));
        ASSERT_GE(szdd.size(), 14u);
        files.push_back(szdd);
        files.push_back(asQbasic(szdd));
    }
    // Cut short at many points, and with bytes of the data changed.
    const std::string long_ = files[8];  // the text (a copy: `files` grows)
    std::mt19937 random(17);
    for (int i = 0; i < 40; ++i) {
        files.push_back(long_.substr(0, 14 + random() % (long_.size() - 14)));
        std::string damaged = long_;
        for (int n = 0; n < 3; ++n) {
            damaged[14 + random() % (damaged.size() - 14)] = static_cast<char>(random());
        }
        files.push_back(damaged);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE("file " + std::to_string(i));
        const fs::path in = dir.path() / "in";
        writeFile(in, files[i]);
        const auto reference = referenceExpansion(in, dir.path() / "reference");
        const auto library = libraryExpansion(in, dir.path() / "library");
        const bool qbasic = files[i][2] == ' ';
        const bool whole = reference && reference->size() == declaredLength(files[i], qbasic);
        EXPECT_EQ(library.has_value(), whole);
        if (library && reference) {
            EXPECT_TRUE(*library == *reference);
        }
        // The QBasic form's positions are two bytes off: only the normal form gives
        // the original back.
        if (i < 2 * originals.size() && i % 2 == 0) {
            EXPECT_TRUE(library && *library == originals[i / 2]);
        }
    }
}
