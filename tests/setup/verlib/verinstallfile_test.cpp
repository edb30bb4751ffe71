/*
 * Runs VerInstallFile on real folders: a test lays out a source and a destination directory under
 * a temporary root, makes the call, then checks the returned VIF_ bits together with what the
 * directories hold afterwards. InstallFixture carries the two directories and the buffer for the
 * temporary name, and a second call on the same fixture sees the name the first one left there.
 * Version comparison is a parameterized suite over pairs of fixture libraries; the single tests
 * cover compression, bad names, obstacles in the destination and short buffers. A version conflict
 * leaves the new file beside the old one under the name in the buffer, and a forced call then uses
 * that copy up.
 */
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include <algorithm>
#include <string>
#include <vector>

#include "setup/verlib/installerrors.h"
#include "setup/verlib/verlib.h"
#include "tests/setup/support/fifo.h"
#include "tests/setup/support/mscompress.h"
#include "tests/setup/support/unprivileged.h"
#include "tests/setup/verlib/fixtures.h"
#include "tests/support/child.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;
using setuptest::fixture;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Sorted because directory_iterator gives no fixed order, so a result can be compared with a
// literal list. Subdirectories and leftover temporary copies are listed too, which is how the
// tests notice stray files.
std::vector<std::string> names(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        out.push_back(entry.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A distribution directory and a destination directory, with one call's temp buffer.
struct InstallFixture {
    // Must stay the first member: source and dest are initialised from root.path(), and members
    // are built in the order they are declared.
    testsupport::TempDir root;
    fs::path source = root.path() / "disk";
    fs::path dest = root.path() / "dest";
    char temp[80] = {};
    // Carries the buffer's size into the call and the length of the temporary name, with its NUL,
    // out of it.
    unsigned tempLength = sizeof temp;

    InstallFixture() {
        fs::create_directories(source);
        fs::create_directories(dest);
    }

    // Calls with the fixture's own directories; an empty curDir stands for no installed copy
    // elsewhere. The length is set back to the full 80 bytes since the previous call may have
    // overwritten it, but temp is left as it was, so a forced second call finds the name of the
    // copy made by the first.
    std::uint32_t install(unsigned flags, const std::string& srcName, const std::string& destName,
                          const std::string& curDir) {
        tempLength = sizeof temp;
        return VerInstallFile(flags, srcName.c_str(), destName.c_str(), source.c_str(),
                              dest.c_str(), curDir.c_str(), temp, &tempLength);
    }
};

// The bytes of a fixture; "nofixed" is "newer" with the signature of its fixed
// information broken, so its version block holds no valid fixed information.
std::string fixtureBytes(const std::string& name) {
    if (name != "nofixed") {
        return readFile(fixture(name));
    }
    std::string bytes = readFile(fixture("newer"));
    // The explicit length keeps the four raw bytes independent of any terminator. They are the
    // fixed information's signature 0xFEEF04BD in little-endian order.
    const std::string signature("\xBD\x04\xEF\xFE", 4);
    const auto at = bytes.find(signature);
    // A fatal ASSERT cannot be used in a function that returns a value, so the failure is recorded
    // here and the condition tested again before indexing.
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) {
        bytes[at] = 0;
    }
    return bytes;
}

// Both names go through fixtureBytes(). The bits leave out VIF_TEMPFILE, which the test adds
// itself, and 0 means that the new file replaces the old one at once.
struct ConflictCase {
    const char* existing;
    const char* incoming;
    std::uint32_t bits;
};

class VerInstallConflict : public testing::TestWithParam<ConflictCase> {};

}  // namespace

// Puts the existing library in the destination and the incoming one in the source, both as
// LIB.DLL, and installs without flags. With no bits expected the replacement must be complete
// after one call; otherwise the old file must be untouched and the new one parked under the
// temporary name until a forced call installs it.
TEST_P(VerInstallConflict, VersionsOfTheTwoFilesGiveTheBits) {
    const ConflictCase& c = GetParam();
    InstallFixture f;
    const std::string oldBytes = fixtureBytes(c.existing);
    const std::string newBytes = fixtureBytes(c.incoming);
    writeFile(f.dest / "LIB.DLL", oldBytes);
    writeFile(f.source / "LIB.DLL", newBytes);

    const std::uint32_t result = f.install(0, "LIB.DLL", "LIB.DLL", f.dest.string());
    if (c.bits == 0) {
        EXPECT_EQ(result, 0u);
        EXPECT_TRUE(readFile(f.dest / "LIB.DLL") == newBytes);
        EXPECT_EQ(names(f.dest), std::vector<std::string>{"LIB.DLL"});
        return;
    }
    EXPECT_EQ(result, c.bits | VIF_TEMPFILE) << std::hex << result;
    EXPECT_TRUE(readFile(f.dest / "LIB.DLL") == oldBytes) << "the existing file changed";
    // Fatal on purpose: the next line builds a path from f.temp, which makes sense only if the
    // call handed back a name. The length counts the closing NUL.
    ASSERT_EQ(f.tempLength, std::string(f.temp).size() + 1);
    EXPECT_TRUE(readFile(f.dest / f.temp) == newBytes) << "the temporary copy is not the new file";

    // Forced, with the buffer as the first call left it: installed, no copy left over.
    EXPECT_EQ(f.install(VIFF_FORCEINSTALL, "LIB.DLL", "LIB.DLL", f.dest.string()), 0u);
    EXPECT_TRUE(readFile(f.dest / "LIB.DLL") == newBytes);
    EXPECT_EQ(names(f.dest), std::vector<std::string>{"LIB.DLL"});
}

INSTANTIATE_TEST_SUITE_P(
    Versions, VerInstallConflict,
    testing::Values(ConflictCase{"older", "newer", 0}, ConflictCase{"newer", "newer", 0},
                    ConflictCase{"newer", "patch", 0}, ConflictCase{"noversion", "newer", 0},
                    ConflictCase{"noversion", "noversion", 0},
                    ConflictCase{"newer", "older", VIF_SRCOLD | VIF_MISMATCH},
                    ConflictCase{"patch", "newer", VIF_SRCOLD | VIF_MISMATCH},
                    ConflictCase{"newer", "german", VIF_DIFFLANG | VIF_MISMATCH},
                    ConflictCase{"german", "older", VIF_SRCOLD | VIF_DIFFLANG | VIF_MISMATCH},
                    ConflictCase{"newer", "unicode", VIF_DIFFCODEPG | VIF_MISMATCH},
                    ConflictCase{"newer", "application", VIF_DIFFTYPE | VIF_MISMATCH},
                    ConflictCase{"newer", "otheros", VIF_DIFFTYPE | VIF_MISMATCH},
                    ConflictCase{"nofixed", "older", 0},
                    ConflictCase{"newer", "nofixed", VIF_MISMATCH},
                    ConflictCase{"newer", "noversion", VIF_MISMATCH}),
    [](const testing::TestParamInfo<ConflictCase>& tested) {
        // Yields names such as newer_replaced_by_patch. GoogleTest wants them unique and made of
        // letters, digits and underscores, so a pair may be listed once and fixture names must
        // keep to those characters.
        return std::string(tested.param.existing) + "_replaced_by_" + tested.param.incoming;
    });

TEST(VerInstallFile, CompressedSourceIsExpandedAndKeepsProgramsExecutable) {
    InstallFixture f;
    fs::copy_file(fixture("newer"), f.source / "LIB.DLL");
    const fs::path packed = setuptest::mscompress(f.source / "LIB.DLL");
    ASSERT_FALSE(packed.empty());
    // The source is then present under its compressed name alone, so the install cannot succeed by
    // picking up a plain LIB.DLL.
    fs::rename(packed, f.source / "LIB.DL_");
    const std::string text(3000, 't');
    fs::rename(setuptest::mscompressBytes(f.source / "README.TXT", text), f.source / "README.TX_");

    EXPECT_EQ(f.install(0, "LIB.DL_", "LIB.DLL", ""), 0u);
    EXPECT_EQ(f.install(0, "README.TX_", "README.TXT", ""), 0u);
    EXPECT_TRUE(readFile(f.dest / "LIB.DLL") == readFile(fixture("newer")));
    EXPECT_EQ(readFile(f.dest / "README.TXT"), text);
    const auto mode = [](const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 0777;
    };
    // The umask can be read only by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The library gets execute permission and the text does not, both narrowed by the umask: with
    // 027 they end as 0750 and 0640.
    EXPECT_EQ(mode(f.dest / "LIB.DLL"), 0755 & ~mask);
    EXPECT_EQ(mode(f.dest / "README.TXT"), 0644 & ~mask);
    // After a successful install the buffer holds an empty name, as there is no temporary copy to
    // report.
    EXPECT_EQ(f.temp[0], '\0');
}

// A file of no bytes is a file like any other: it is installed, empty.
TEST(VerInstallFile, AZeroByteFileInstalls) {
    InstallFixture f;
    writeFile(f.source / "EMPTY.TXT", "");
    EXPECT_EQ(f.install(0, "EMPTY.TXT", "EMPTY.TXT", ""), 0u);
    ASSERT_TRUE(fs::is_regular_file(f.dest / "EMPTY.TXT"));
    EXPECT_EQ(fs::file_size(f.dest / "EMPTY.TXT"), 0u);
    EXPECT_EQ(names(f.dest), std::vector<std::string>{"EMPTY.TXT"});
}

// Feeds the installer one bad source after another, all expected to give VIF_CANNOTREADSRC. The
// destination is checked once at the end, so a partial file from any of the calls would show.
TEST(VerInstallFile, UnreadableSourceLeavesNothingBehind) {
    InstallFixture f;
    EXPECT_EQ(f.install(0, "MISSING.DL_", "MISSING.DLL", ""), VIF_CANNOTREADSRC);
    fs::copy_file(fixture("newer"), f.source / "LIB.DLL");
    const fs::path packed = setuptest::mscompress(f.source / "LIB.DLL");
    const std::string bytes = readFile(packed);
    // Half of the file keeps a valid header, so the fault shows up only while the data is being
    // expanded, when output may already have been written.
    writeFile(f.source / "CUT.DL_", bytes.substr(0, bytes.size() / 2));
    EXPECT_EQ(f.install(0, "CUT.DL_", "CUT.DLL", ""), VIF_CANNOTREADSRC);
    // Cut inside the header, or compressed by a method we do not know: not copied raw.
    writeFile(f.source / "HEAD.DL_", bytes.substr(0, 10));
    EXPECT_EQ(f.install(0, "HEAD.DL_", "HEAD.DLL", ""), VIF_CANNOTREADSRC);
    // Byte 8 follows the eight-byte signature and names the compression method. The temporary
    // string is needed because replace() changes its object and bytes is const.
    writeFile(f.source / "METHOD.DL_", std::string(bytes).replace(8, 1, "Q"));
    EXPECT_EQ(f.install(0, "METHOD.DL_", "METHOD.DLL", ""), VIF_CANNOTREADSRC);
    // A FIFO is no source, and must not hang the installer.
    std::uint32_t fromFifo = 0;
    EXPECT_TRUE(setuptest::returnsWithoutBlocking(f.source / "PIPE.DLL", [&] {
        fromFifo = f.install(0, "PIPE.DLL", "PIPE.DLL", "");
    })) << "hangs on a FIFO";
    EXPECT_EQ(fromFifo, VIF_CANNOTREADSRC);
    EXPECT_TRUE(names(f.dest).empty());
}

TEST(VerInstallFile, NamesMustBeBareFileNames) {
    InstallFixture f;
    writeFile(f.source / "A.TXT", "a");
    fs::create_directories(f.source / "sub");
    // This path leads back to the existing A.TXT, so the refusal comes from the separators in the
    // name and not from a missing file. A bad source name counts as unreadable, a bad destination
    // name as one that cannot be created.
    EXPECT_EQ(f.install(0, "../disk/A.TXT", "A.TXT", ""), VIF_CANNOTREADSRC);
    EXPECT_EQ(f.install(0, "A.TXT", "../escaped.txt", ""), VIF_CANNOTCREATE);
    EXPECT_EQ(f.install(0, "A.TXT", "", ""), VIF_CANNOTCREATE);
    EXPECT_EQ(f.install(0, "A.TXT", "..", ""), VIF_CANNOTCREATE);
    EXPECT_FALSE(fs::exists(f.root.path() / "escaped.txt"));
    EXPECT_TRUE(names(f.dest).empty());
}

TEST(VerInstallFile, WriteProtectedExistingFileIsKept) {
    InstallFixture f;
    writeFile(f.dest / "LIB.DLL", readFile(fixture("older")));
    ::chmod((f.dest / "LIB.DLL").c_str(), 0444);
    fs::copy_file(fixture("newer"), f.source / "LIB.DLL");
    EXPECT_EQ(f.install(0, "LIB.DLL", "LIB.DLL", ""), VIF_WRITEPROT | VIF_TEMPFILE);
    EXPECT_TRUE(readFile(f.dest / "LIB.DLL") == readFile(fixture("older")));
    EXPECT_TRUE(fs::exists(f.dest / f.temp));
    // Write protection is a physical obstacle: forcing does not override it.
    EXPECT_EQ(f.install(VIFF_FORCEINSTALL, "LIB.DLL", "LIB.DLL", ""), VIF_WRITEPROT | VIF_TEMPFILE);
    // Two refused calls leave two entries, not three: the second does not add another copy.
    EXPECT_EQ(names(f.dest).size(), 2u);  // the file and one temporary copy
}

TEST(VerInstallFile, RunningProgramIsInUse) {
    InstallFixture f;
    // The installed program is running: a copy of sleep(1) started from the destination.
    fs::copy_file("/bin/sleep", f.dest / "DEMO.EXE");
    ::chmod((f.dest / "DEMO.EXE").c_str(), 0755);
    // Thirty seconds outlast the checks below, and the program still ends by itself if the test
    // stops early.
    const pid_t pid = testsupport::Spawn((f.dest / "DEMO.EXE").string(), {"30"});
    if (pid < 0 && errno == EACCES) {
        GTEST_SKIP() << "the temporary folder does not allow running programs";
    }
    ASSERT_GT(pid, 0);
    // posix_spawn returns once the child runs the program.
    writeFile(f.source / "DEMO.EXE", "#!/bin/sh\necho new\n");

    // VerFindFile reports through two buffers of its own, each with a length that goes in as the
    // capacity.
    char cur[80];
    unsigned curLength = sizeof cur;
    char dest[80];
    unsigned destLength = sizeof dest;
    EXPECT_EQ(
        VerFindFile(0, "DEMO.EXE", nullptr, f.dest.c_str(), cur, &curLength, dest, &destLength),
        VFF_FILEINUSE);
    EXPECT_EQ(f.install(0, "DEMO.EXE", "DEMO.EXE", f.dest.string()), VIF_FILEINUSE | VIF_TEMPFILE);
    ::chmod((f.dest / "DEMO.EXE").c_str(), 0555);
    // The obstacles add up: with the write bits gone as well, both are reported in one result.
    EXPECT_EQ(f.install(0, "DEMO.EXE", "DEMO.EXE", f.dest.string()),
              VIF_WRITEPROT | VIF_FILEINUSE | VIF_TEMPFILE);

    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::chmod((f.dest / "DEMO.EXE").c_str(), 0755);
    // The program has been killed and reaped by now and the write bit is back, so the call that
    // was refused twice goes through.
    EXPECT_EQ(f.install(0, "DEMO.EXE", "DEMO.EXE", f.dest.string()), 0u);
    EXPECT_EQ(readFile(f.dest / "DEMO.EXE"), "#!/bin/sh\necho new\n");
}

TEST(VerInstallFile, OldCopyElsewhereIsDeletedUnlessKept) {
    InstallFixture f;
    const fs::path elsewhere = f.root.path() / "old";
    fs::create_directories(elsewhere);
    fs::copy_file(fixture("newer"), f.source / "LIB.DLL");

    fs::copy_file(fixture("older"), elsewhere / "LIB.DLL");
    EXPECT_EQ(f.install(VIFF_DONTDELETEOLD, "LIB.DLL", "LIB.DLL", elsewhere.string()), 0u);
    EXPECT_TRUE(fs::exists(elsewhere / "LIB.DLL"));
    // Clears the destination so that the next call is a first install again and differs from the
    // previous one just in its flags.
    fs::remove(f.dest / "LIB.DLL");
    EXPECT_EQ(f.install(0, "LIB.DLL", "LIB.DLL", elsewhere.string()), 0u);
    EXPECT_FALSE(fs::exists(elsewhere / "LIB.DLL"));
    EXPECT_TRUE(fs::exists(f.dest / "LIB.DLL"));

    // The copy elsewhere is the one compared: a newer one there is a conflict.
    fs::copy_file(fixture("patch"), elsewhere / "LIB.DLL");
    EXPECT_EQ(f.install(0, "LIB.DLL", "LIB.DLL", elsewhere.string()),
              VIF_SRCOLD | VIF_MISMATCH | VIF_TEMPFILE);
}

TEST(VerInstallFile, DirectoryInTheWayCannotBeDeleted) {
    InstallFixture f;
    // The directory is not empty, so neither an unlink nor an rmdir could clear the name for the
    // new file.
    fs::create_directories(f.dest / "DATA.TXT" / "inside");
    writeFile(f.source / "DATA.TXT", "data");
    EXPECT_EQ(f.install(0, "DATA.TXT", "DATA.TXT", ""), VIF_CANNOTDELETE | VIF_TEMPFILE);
    EXPECT_TRUE(fs::is_directory(f.dest / "DATA.TXT" / "inside"));
}

TEST(VerInstallFile, TemporaryNameTooLongForTheBufferIsNotLeftBehind) {
    InstallFixture f;
    fs::copy_file(fixture("newer"), f.dest / "LIB.DLL");
    fs::copy_file(fixture("older"), f.source / "LIB.DLL");
    // Too short for the temporary name, which exists at all only because the older source
    // conflicts with the installed library.
    char temp[5] = {};
    unsigned length = sizeof temp;
    // VIF_BUFFTOOSMALL takes the place of VIF_TEMPFILE: the caller could not learn the name, so
    // the copy must be gone.
    EXPECT_EQ(VerInstallFile(0, "LIB.DLL", "LIB.DLL", f.source.c_str(), f.dest.c_str(), "", temp,
                             &length),
              VIF_SRCOLD | VIF_MISMATCH | VIF_BUFFTOOSMALL);
    // The length needed and not the 5 given: ten characters of the temporary name and its NUL.
    EXPECT_EQ(length, 11u);
    EXPECT_EQ(names(f.dest), std::vector<std::string>{"LIB.DLL"});
}

TEST(VerInstallFile, BackslashSeparatedDirectories) {
    InstallFixture f;
    fs::create_directories(f.dest / "HELP");
    writeFile(f.source / "DEMO.HLP", "help");
    // Mixes the host's own separators with a backslash. Taken literally, it would name an entry
    // "dest\HELP" beside dest, not the folder HELP inside it.
    std::string dest = f.dest.string() + "\\HELP";
    char temp[80] = {};
    unsigned length = sizeof temp;
    EXPECT_EQ(VerInstallFile(0, "DEMO.HLP", "DEMO.HLP", f.source.c_str(), dest.c_str(), "", temp,
                             &length),
              0u);
    EXPECT_EQ(readFile(f.dest / "HELP" / "DEMO.HLP"), "help");
}

TEST(VerInstallFile, PermissionFailuresAsAnOrdinaryUser) {
    // Root passes every permission check, so this part runs as an ordinary user.
    char pattern[] = "/tmp/kronodex-verlib-XXXXXX";
    // mkdtemp makes the folder with mode 0700, so root and source are opened to other users below
    // before the unprivileged part starts.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    const fs::path source = root / "disk";
    const fs::path locked = root / "locked";
    const fs::path open = root / "open";
    fs::create_directories(source);
    fs::create_directories(locked);
    fs::create_directories(open);
    writeFile(source / "A.TXT", "new");
    writeFile(open / "A.TXT", "old");
    ::chmod(root.c_str(), 0755);
    ::chmod(source.c_str(), 0755);
    ::chmod((source / "A.TXT").c_str(), 0644);
    ::chmod(locked.c_str(), 0555);
    ::chmod(open.c_str(), 0777);
    ::chmod((open / "A.TXT").c_str(), 0200);

    // Both outcomes are folded into the one bool that the callback returns, so a failure here does
    // not tell which of the two calls went wrong.
    EXPECT_TRUE(setuptest::runUnprivileged([&] {
        char temp[80] = {};
        unsigned length = sizeof temp;
        // The folder has mode 0555, so not even the temporary copy can be created in it.
        const std::uint32_t denied =
            VerInstallFile(0, "A.TXT", "A.TXT", source.c_str(), locked.c_str(), "", temp, &length);
        // The first call may have changed the length, so the full size is given again.
        length = sizeof temp;
        // This folder is open to everybody, so the copy is made, but the existing file's mode 0200
        // grants no reading and it cannot be compared.
        const std::uint32_t unreadable =
            VerInstallFile(0, "A.TXT", "A.TXT", source.c_str(), open.c_str(), "", temp, &length);
        return denied == (VIF_ACCESSVIOLATION | VIF_CANNOTCREATE) &&
               unreadable == (VIF_CANNOTREADDST | VIF_TEMPFILE);
    }));
    EXPECT_TRUE(fs::is_empty(locked));
    std::error_code ec;
    // Also removes the copy the second call left. The error code keeps a failed cleanup from
    // throwing.
    fs::remove_all(root, ec);
}

TEST(VerInstallFile, ErrnoValuesMapToResultBits) {
    // Several errno values share one bit, and one without a bit of its own, such as EIO, gives 0.
    const std::vector<std::pair<int, std::uint32_t>> cases = {
        {EACCES, VIF_ACCESSVIOLATION}, {EPERM, VIF_ACCESSVIOLATION},
        {EROFS, VIF_ACCESSVIOLATION},  {ETXTBSY, VIF_SHARINGVIOLATION},
        {EBUSY, VIF_SHARINGVIOLATION}, {ENOSPC, VIF_OUTOFSPACE},
        {EDQUOT, VIF_OUTOFSPACE},      {EFBIG, VIF_OUTOFSPACE},
        {ENOMEM, VIF_OUTOFMEMORY},     {EIO, 0u},
    };
    for (const auto& [error, bits] : cases) {
        EXPECT_EQ(verlib::errnoBits(error), bits) << error;
    }
}
