/*
 * Checks which directory VerFindFile recommends for a file and where it finds a copy already
 * installed. Each test builds a FindFixture, whose environment variables point into a temporary
 * root so that the system and Windows directories lie inside it. The tests then plant files and
 * compare the result bits and both directories; within a test the order matters, as copies added
 * later take precedence over earlier ones.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "setup/verlib/verlib.h"
#include "tests/setup/support/scopedenv.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;
using testsupport::writeFile;

namespace {

struct Found {
    unsigned result = 0;
    std::string cur;
    std::string dest;
};

// A home, Windows directory and application directory of its own for each test.
struct FindFixture {
    testsupport::TempDir root;
    // Members are built in the order of declaration, so `root` has to stay above everything that
    // takes its path.
    setuptest::ScopedEnv home{"HOME", root.path().string()};
    setuptest::ScopedEnv config{"XDG_CONFIG_HOME", (root.path() / "config").string()};
    // The library must arrive at this path from HOME, and at the next from XDG_CONFIG_HOME; find()
    // passes neither of them.
    fs::path system = root.path() / ".local/lib/kronodex";
    fs::path windows = root.path() / "config/kronodex";
    fs::path app = root.path() / "app";

    FindFixture() {
        fs::create_directories(system);
        fs::create_directories(windows);
        fs::create_directories(app);
    }

    Found find(unsigned flags, const char* name, const char* winDir = nullptr) {
        Found out;
        char cur[80];
        char dest[80];
        // The lengths go in as buffer sizes and come back as text length plus the NUL, so an empty
        // string gives 1.
        unsigned curLength = sizeof cur;
        unsigned destLength = sizeof dest;
        out.result =
            VerFindFile(flags, name, winDir, app.c_str(), cur, &curLength, dest, &destLength);
        out.cur = cur;
        out.dest = dest;
        EXPECT_EQ(curLength, out.cur.size() + 1);
        EXPECT_EQ(destLength, out.dest.size() + 1);
        return out;
    }
};

}  // namespace

// Copies are added to the system, Windows and application directories in turn, and each new one is
// found instead of the last, so the search runs the other way round. VFF_CURNEDEST goes away once
// the copy found lies in the recommended directory.
TEST(VerFindFile, PrivateFileGoesToTheApplicationDirectory) {
    FindFixture f;
    Found none = f.find(0, "DEMO.EXE");
    EXPECT_EQ(none.result, 0u);
    EXPECT_EQ(none.cur, "");
    EXPECT_EQ(none.dest, f.app.string());

    writeFile(f.system / "DEMO.EXE", "old");
    Found inSystem = f.find(0, "DEMO.EXE");
    EXPECT_EQ(inSystem.result, VFF_CURNEDEST);
    EXPECT_EQ(inSystem.cur, f.system.string());

    writeFile(f.windows / "DEMO.EXE", "old");
    Found inWindows = f.find(0, "DEMO.EXE");
    EXPECT_EQ(inWindows.result, VFF_CURNEDEST);
    EXPECT_EQ(inWindows.cur, f.windows.string());

    writeFile(f.app / "DEMO.EXE", "old");
    Found inApp = f.find(0, "DEMO.EXE");
    EXPECT_EQ(inApp.result, 0u);
    EXPECT_EQ(inApp.cur, f.app.string());
}

TEST(VerFindFile, GivenWindowsDirectoryIsSearched) {
    FindFixture f;
    // Neither variable of the fixture leads here, so a copy found in it shows that the argument
    // was used.
    const fs::path other = f.root.path() / "otherwin";
    writeFile(other / "DEMO.INI", "x");
    Found found = f.find(0, "DEMO.INI", other.c_str());
    EXPECT_EQ(found.result, VFF_CURNEDEST);
    EXPECT_EQ(found.cur, other.string());
}

// The system directory is recommended even when the only copy lies with the application. Once both
// have one, the system copy is found first.
TEST(VerFindFile, SharedFileGoesToTheSystemDirectory) {
    FindFixture f;
    Found none = f.find(VFFF_ISSHAREDFILE, "SHARED.DLL");
    EXPECT_EQ(none.result, 0u);
    EXPECT_EQ(none.dest, f.system.string());

    writeFile(f.app / "SHARED.DLL", "older copy");
    Found inApp = f.find(VFFF_ISSHAREDFILE, "SHARED.DLL");
    EXPECT_EQ(inApp.result, VFF_CURNEDEST);
    EXPECT_EQ(inApp.cur, f.app.string());
    EXPECT_EQ(inApp.dest, f.system.string());

    writeFile(f.system / "SHARED.DLL", "installed");
    Found inSystem = f.find(VFFF_ISSHAREDFILE, "SHARED.DLL");
    EXPECT_EQ(inSystem.result, 0u);
    EXPECT_EQ(inSystem.cur, f.system.string());
}

// One buffer serves as application directory and as output, so the input must be taken out before
// the result is written.
TEST(VerFindFile, RecommendationMayOverwriteTheProposalBuffer) {
    FindFixture f;
    char dir[80];
    std::strcpy(dir, f.app.c_str());
    char cur[80];
    unsigned curLength = sizeof cur;
    unsigned dirLength = sizeof dir;
    EXPECT_EQ(
        VerFindFile(VFFF_ISSHAREDFILE, "X.DLL", nullptr, dir, cur, &curLength, dir, &dirLength),
        0u);
    EXPECT_EQ(std::string(dir), f.system.string());
    std::strcpy(dir, f.app.c_str());
    // The first call left its own result in both, so text and length are set again.
    dirLength = sizeof dir;
    EXPECT_EQ(VerFindFile(0, "X.DLL", nullptr, dir, cur, &curLength, dir, &dirLength), 0u);
    EXPECT_EQ(std::string(dir), f.app.string());
}

// Neither path fits into 8 bytes: the lengths report the full need with the NUL, the texts are
// left empty and not cut, and VFF_CURNEDEST is still given.
TEST(VerFindFile, SmallBuffersReportTheSizeNeeded) {
    FindFixture f;
    writeFile(f.system / "DEMO.EXE", "old");
    char cur[8];
    char dest[8];
    unsigned curLength = sizeof cur;
    unsigned destLength = sizeof dest;
    EXPECT_EQ(
        VerFindFile(0, "DEMO.EXE", nullptr, f.app.c_str(), cur, &curLength, dest, &destLength),
        VFF_CURNEDEST | VFF_BUFFTOOSMALL);
    EXPECT_EQ(curLength, f.system.string().size() + 1);
    EXPECT_EQ(destLength, f.app.string().size() + 1);
    EXPECT_STREQ(cur, "");
    EXPECT_STREQ(dest, "");
}

TEST(VerFindFile, NameWithSeparatorFindsNoCopy) {
    FindFixture f;
    // Joined to the application directory, "../secret" does reach this file, so an empty result
    // means that the name was refused and not that the file was missing.
    writeFile(f.root.path() / "secret", "x");
    Found found = f.find(0, "../secret");
    EXPECT_EQ(found.result, 0u);
    EXPECT_EQ(found.cur, "");
}

// An empty application folder is no folder: a file of that name in the working
// directory is not taken for the installed copy, and the search goes on to the
// Windows directory.
TEST(VerFindFile, AnEmptyApplicationFolderIsNotTheWorkingDirectory) {
    FindFixture f;
    const fs::path work = f.root.path() / "work";
    writeFile(work / "DEMO.EXE", "a file of the working directory");
    const fs::path before = fs::current_path();
    fs::current_path(work);
    const auto find = [] {
        Found out;
        // Filled beforehand, so that an empty text can only come from the call.
        char cur[80] = "x", dest[80] = "x";
        unsigned curLength = sizeof cur, destLength = sizeof dest;
        out.result = VerFindFile(0, "DEMO.EXE", nullptr, "", cur, &curLength, dest, &destLength);
        out.cur = cur;
        out.dest = dest;
        return out;
    };
    const Found alone = find();
    writeFile(f.windows / "DEMO.EXE", "the installed copy");
    const Found inWindows = find();
    // The working directory belongs to the whole process, so it is put back before the results are
    // checked.
    fs::current_path(before);
    EXPECT_EQ(alone.result, 0u);
    EXPECT_EQ(alone.cur, "");
    EXPECT_EQ(alone.dest, "");
    EXPECT_EQ(inWindows.result, VFF_CURNEDEST);
    EXPECT_EQ(inWindows.cur, f.windows.string());
}
