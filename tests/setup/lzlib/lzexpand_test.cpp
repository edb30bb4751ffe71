/*
 * Exercises the LZ expansion calls end to end on real files in a temporary directory: open, copy,
 * close, then compare the copied bytes and the returned code. Tests about content go through
 * `expand`, which folds a failed open and a failed copy into one result; tests about handles,
 * access modes and errno call the library directly. Compressed input comes from mscompress, from
 * its output with bytes cut or replaced, or from headers built by hand. A handle is either an
 * ordinary file descriptor or, for a compressed source, a number from `kLzHandleBias` upwards, and
 * both kinds are closed with `LZClose`.
 */
#include "setup/lzlib/lzexpand.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include <string>
#include <vector>

#include "tests/setup/support/fifo.h"
#include "tests/setup/support/mscompress.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;
using setuptest::mscompressBytes;
using setuptest::noiseBytes;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// `result` holds the count of bytes written or a negative LZERROR code. `bytes` stays empty when
// the source could not be opened, whatever an earlier target file holds.
struct Expanded {
    long result = 0;
    std::string bytes;
};

// Opens `source` through the library and copies it into `target` (created).
Expanded expand(const fs::path& source, const fs::path& target) {
    Expanded out;
    OFSTRUCT info{};
    const int in = LZOpenFile(source.c_str(), &info, OF_READ);
    // The open's error code becomes the result, so a caller need not know whether the open or the
    // copy refused the file. The target is not created in this case.
    if (in < 0) {
        out.result = in;
        return out;
    }
    const int outHandle = LZOpenFile(target.c_str(), &info, OF_CREATE);
    out.result = CopyLZFile(in, outHandle);
    LZClose(in);
    LZClose(outHandle);
    out.bytes = readFile(target);
    return out;
}

// Each cast keeps the low eight bits: 1000 is 0x3E8 and gives E8 03 00 00.
std::string littleEndian32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

// Builds the 14 bytes before the data: the signature at 0 to 7, the method 'A' at 8, a zero at 9
// and the length at 10 to 13. The literal is split before "A" because a hex escape takes every hex
// digit that follows, so "\x33A" would be one character.
std::string szddHeader(std::uint32_t length) {
    return std::string(
               "SZDD\x88\xF0\x27\x33"
               "A",
               9) +
           '\0' + littleEndian32(length);
}

}  // namespace

TEST(LzExpand, FilesMadeByMscompressExpandByteForByte) {
    testsupport::TempDir dir;
    std::string repetitive;
    // The numbers restart every 97 lines, which is 2124 bytes, so each repeat lies within the
    // format's 4096-byte window and can be coded as a match.
    for (int i = 0; i < 8000; ++i) {
        repetitive += "Internet Tickwise " + std::to_string(i % 97) + "\r\n";
    }
    // The "window" case has a run longer than the 4096-byte window, then one different byte, then
    // 4113 more, so matches must stay right after the window wraps.
    const std::vector<std::pair<std::string, std::string>> cases = {
        // mscompress itself mis-compresses files under 16 bytes, so none are shorter.
        {"sixteen", "0123456789abcdef"},
        {"text", "[App]\r\nAppName=Demo Application\r\n[End]\r\n"},
        {"window", std::string(4096 + 18, 'a') + "b" + std::string(4113, 'a')},
        {"repetitive", repetitive},
        {"noise", noiseBytes(100000, 7)},
    };
    for (const auto& [name, bytes] : cases) {
        const fs::path compressed = mscompressBytes(dir.path() / (name + ".bin"), bytes);
        ASSERT_FALSE(compressed.empty()) << "mscompress failed for " << name;
        const Expanded out = expand(compressed, dir.path() / (name + ".out"));
        EXPECT_EQ(out.result, static_cast<long>(bytes.size())) << name;
        // Compared as a bool, so a mismatch prints the case name and not the whole contents.
        EXPECT_TRUE(out.bytes == bytes) << name << " differs after expansion";
    }
}

TEST(LzExpand, UncompressedSourceIsCopiedAsItIs) {
    testsupport::TempDir dir;
    // Starts like the signature but leaves it before its end: plain files.
    for (const std::string& bytes :
         {std::string("SZDD is the format of COMPRESS.EXE\r\n") + noiseBytes(5000, 3),
          std::string("SZ \x88\xF0\x27", 6), std::string("SZD"), std::string()}) {
        writeFile(dir.path() / "plain", bytes);
        // Every round reuses the same target, and each source is shorter than the one before, down
        // to empty. A target that was not truncated would show leftover bytes.
        const Expanded out = expand(dir.path() / "plain", dir.path() / "copy");
        EXPECT_EQ(out.result, static_cast<long>(bytes.size()));
        EXPECT_TRUE(out.bytes == bytes);
    }
}

TEST(LzExpand, MalformedCompressedFilesAreRefused) {
    testsupport::TempDir dir;
    const std::string original = noiseBytes(20000, 11) + std::string(20000, 'z');
    const std::string good = readFile(mscompressBytes(dir.path() / "good", original));
    // The edits below need a full header: `replace(10, ...)` throws on a shorter string.
    ASSERT_GT(good.size(), 100u);

    std::string lyingShort = good;  // declares fewer bytes than the data expands to
    // The declared length sits at offset 10, after signature, method and one more byte. The data
    // still expands to 40000 bytes.
    lyingShort.replace(10, 4, littleEndian32(1000));
    std::string lyingLong = good;  // declares more bytes than the data holds
    lyingLong.replace(10, 4, littleEndian32(static_cast<std::uint32_t>(original.size() + 1)));

    // Four bytes "SZDD" alone already count as compressed and are refused, while "SZD" or "SZDD is
    // ..." in the test above count as plain. The QBasic case has its 8-byte signature and two of
    // the four length bytes.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"cut after the signature's first word", good.substr(0, 4)},
        {"cut inside the magic", good.substr(0, 6)},
        {"cut after the magic", good.substr(0, 8)},
        {"cut before the length", good.substr(0, 10)},
        {"cut inside the length", good.substr(0, 13)},
        {"another method", std::string(good).replace(8, 1, "B")},
        {"QBasic form cut inside its length", std::string("SZ \x88\xF0\x27\x33\xD1\x10\x00", 10)},
        {"truncated data", good.substr(0, good.size() / 2)},
        {"last byte missing", good.substr(0, good.size() - 1)},
        {"oversized data", lyingShort},
        {"undersized data", lyingLong},
        {"garbage after header", szddHeader(100000) + noiseBytes(300, 5)},
        {"huge declared length", szddHeader(0xFFFFFFFF) + noiseBytes(64, 9)},
        {"header only", szddHeader(5)},
    };
    for (const auto& [name, bytes] : cases) {
        writeFile(dir.path() / "bad", bytes);
        const Expanded out = expand(dir.path() / "bad", dir.path() / "bad.out");
        // Compressed but unreadable: never copied raw.
        EXPECT_EQ(out.result, LZERROR_READ) << name;
        // The refusal may come after some output was written, so a partial target is accepted, but
        // never more than the 1000 bytes declared.
        if (name == "oversized data") {
            EXPECT_LE(out.bytes.size(), 1000u) << "wrote past the declared length";
        }
    }
}

// Differs from the "header only" case just in the length: 0 needs no data, 5 does.
TEST(LzExpand, EmptyDeclaredLengthWithNoDataIsAnEmptyFile) {
    testsupport::TempDir dir;
    writeFile(dir.path() / "empty_", szddHeader(0));
    const Expanded out = expand(dir.path() / "empty_", dir.path() / "empty");
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.bytes, "");
}

TEST(LzExpand, OpenFailuresAndBadHandles) {
    testsupport::TempDir dir;
    OFSTRUCT info{};
    EXPECT_EQ(LZOpenFile((dir.path() / "missing").c_str(), &info, OF_READ), LZERROR_BADINHANDLE);
    EXPECT_EQ(info.nErrCode, ENOENT);
    EXPECT_EQ(LZOpenFile((dir.path() / "x").c_str(), &info, 0x4000), LZERROR_BADVALUE);
    // The bad style must be refused before anything is created.
    EXPECT_FALSE(fs::exists(dir.path() / "x"));

    // Nine bytes are too few for mscompress to compress correctly, which does not matter here: the
    // file is only opened, and its expansion is never compared.
    const fs::path compressed = mscompressBytes(dir.path() / "data", "some data");
    const int in = LZOpenFile(compressed.c_str(), nullptr, OF_READ);
    ASSERT_GE(in, kLzHandleBias);
    const int readOnly = ::open(compressed.c_str(), O_RDONLY);
    EXPECT_EQ(CopyLZFile(in, readOnly), LZERROR_BADOUTHANDLE);
    EXPECT_EQ(CopyLZFile(in, in), LZERROR_BADOUTHANDLE);
    ::close(readOnly);
    LZClose(in);
    // This target is valid and stays open, so the refusals below can only come from the source
    // handle.
    const int target = LZOpenFile((dir.path() / "t").c_str(), nullptr, OF_CREATE);
    EXPECT_EQ(CopyLZFile(in, target), LZERROR_BADINHANDLE);  // closed already
    // The first handle past the table and the last before it name no entry (the
    // sanitizer build catches a look past the table's end).
    for (const int stray : {kLzHandleBias + 16, kLzHandleBias + 15}) {
        EXPECT_EQ(CopyLZFile(stray, target), LZERROR_BADINHANDLE) << std::hex << stray;
        LZClose(stray);
    }
    LZClose(target);

    // Regular files only, and no open may block: not a directory, a device or a FIFO.
    EXPECT_EQ(LZOpenFile(dir.path().c_str(), &info, OF_READ), LZERROR_BADINHANDLE);
    EXPECT_EQ(info.nErrCode, EISDIR);
    EXPECT_EQ(LZOpenFile("/dev/zero", &info, OF_READ), LZERROR_BADINHANDLE);
    // Starts as a value that is no error code, so the first check below passes only once the
    // lambda has stored its result.
    int fromFifo = 0;
    // A blocking open of a FIFO waits for the other end: a writer when reading, a reader when
    // writing. Neither ever comes here.
    EXPECT_TRUE(setuptest::returnsWithoutBlocking(dir.path() / "fifo", [&] {
        fromFifo = LZOpenFile((dir.path() / "fifo").c_str(), nullptr, OF_READ);
    })) << "hangs on a FIFO";
    EXPECT_EQ(fromFifo, LZERROR_BADINHANDLE);
    EXPECT_TRUE(setuptest::returnsWithoutBlocking(dir.path() / "fifo2", [&] {
        fromFifo = LZOpenFile((dir.path() / "fifo2").c_str(), nullptr, OF_CREATE);
    })) << "hangs on a FIFO as the target";
    EXPECT_EQ(fromFifo, LZERROR_BADINHANDLE);
}

TEST(LzExpand, BackslashSeparatorsAndTheReportedPath) {
    testsupport::TempDir dir;
    writeFile(dir.path() / "sub" / "f.txt", "hello");
    OFSTRUCT info{};
    const std::string windowsStyle = dir.path().string() + "\\sub\\f.txt";
    const int in = LZOpenFile(windowsStyle.c_str(), &info, OF_READ);
    ASSERT_GE(in, 0);
    EXPECT_EQ(std::string(info.szPathName), (dir.path() / "sub" / "f.txt").string());
    EXPECT_EQ(info.cBytes, sizeof info);
    LZClose(in);
}

TEST(LzExpand, CreateTruncatesAnExistingTarget) {
    testsupport::TempDir dir;
    writeFile(dir.path() / "src", "new");
    writeFile(dir.path() / "dst", "old and longer");
    // Without truncation the target would read "new and longer".
    const Expanded out = expand(dir.path() / "src", dir.path() / "dst");
    EXPECT_EQ(out.result, 3);
    EXPECT_EQ(out.bytes, "new");
}

TEST(LzExpand, AtMostSixteenCompressedFilesAreOpen) {
    testsupport::TempDir dir;
    const fs::path compressed = mscompressBytes(dir.path() / "data", "payload");
    std::vector<int> handles;
    for (int i = 0; i < 16; ++i) {
        handles.push_back(LZOpenFile(compressed.c_str(), nullptr, OF_READ));
        ASSERT_GE(handles.back(), kLzHandleBias);
    }
    EXPECT_EQ(LZOpenFile(compressed.c_str(), nullptr, OF_READ), LZERROR_GLOBALLOC);
    LZClose(handles.back());
    // Closing one handle must free its table entry for this open. The new handle replaces the
    // closed one in the list, so the loop below closes each open handle once.
    handles.back() = LZOpenFile(compressed.c_str(), nullptr, OF_READ);
    EXPECT_GE(handles.back(), kLzHandleBias);
    for (const int handle : handles) {
        LZClose(handle);
    }
}

TEST(LzExpand, WriteFailureKeepsItsErrno) {
    testsupport::TempDir dir;
    const fs::path compressed = mscompressBytes(dir.path() / "data", noiseBytes(10000, 1));
    const int in = LZOpenFile(compressed.c_str(), nullptr, OF_READ);
    // Every write to /dev/full fails with ENOSPC. The errno is checked before `LZClose`, whose own
    // calls could change it.
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    errno = 0;
    EXPECT_EQ(CopyLZFile(in, full), LZERROR_WRITE);
    EXPECT_EQ(errno, ENOSPC);
    LZClose(in);
    LZClose(full);

    // The same failure on the path that copies a plain file as it is.
    writeFile(dir.path() / "plain", "plain bytes");
    const int plain = LZOpenFile((dir.path() / "plain").c_str(), nullptr, OF_READ);
    const int full2 = ::open("/dev/full", O_WRONLY);
    EXPECT_EQ(CopyLZFile(plain, full2), LZERROR_WRITE);
    EXPECT_EQ(errno, ENOSPC);
    LZClose(plain);
    LZClose(full2);
    EXPECT_EQ(LZStart(), 1);
    LZDone();
}

// The access a handle is opened with is the one asked for: OF_CREATE with
// OF_READWRITE reads as well as writes, OF_CREATE alone only writes, and OF_READ
// only reads.
TEST(LzExpand, AHandleHasTheAccessItWasOpenedWith) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "f";
    // The order matters: the first case creates the file that the styles without OF_CREATE then
    // open.
    const struct {
        std::uint16_t style;
        int access;
    } cases[] = {
        {OF_CREATE | OF_READWRITE, O_RDWR},
        {OF_CREATE, O_WRONLY},
        {OF_CREATE | OF_WRITE, O_WRONLY},
        {OF_READWRITE, O_RDWR},
        {OF_WRITE, O_WRONLY},
        {OF_READ, O_RDONLY},
    };
    for (const auto& c : cases) {
        const int handle = LZOpenFile(file.c_str(), nullptr, c.style);
        ASSERT_GE(handle, 0) << c.style;
        // The file is empty and so plain, which makes the handle a descriptor that `fcntl`
        // accepts.
        EXPECT_EQ(::fcntl(handle, F_GETFL) & O_ACCMODE, c.access) << c.style;
        LZClose(handle);
    }
    // Created read-write: what is written can be read back through the handle.
    const int both = LZOpenFile(file.c_str(), nullptr, OF_CREATE | OF_READWRITE);
    ASSERT_EQ(::write(both, "abc", 3), 3);
    char back[3] = {};
    // The write left the file position at 3, so the read names offset 0 itself.
    EXPECT_EQ(::pread(both, back, 3, 0), 3);
    EXPECT_EQ(std::string(back, 3), "abc");
    LZClose(both);
}
