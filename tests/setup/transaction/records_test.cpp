// What the built setup records and leaves when a run ends without an install,
// when one run installs two files under one name, when an uninstall meets a
// folder where a file was recorded, and when one of two installs goes.

#include <fstream>

#include "tests/setup/transaction/privatehome.h"

namespace races {
namespace {

using testsupport::readFile;
using testsupport::writeFile;

class Records : public PrivateHome {
protected:
    Outcome setup(const fs::path& program, const std::vector<std::string>& args) {
        std::vector<std::string> argv = {program.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        const Outcome outcome = run(argv);
        stopMenuServers();
        return outcome;
    }
    const fs::path disk = diskUnderTest() + "/setup";
};

// The version library is installed from the disk before SETUP.INF is read: a
// run that then ends without an install takes those libraries and their folders
// with it.
TEST_F(Records, ARefusedDescriptionLeavesNothing) {
    const auto base = homeTree();
    const fs::path refused = distribution({}, {"3=..\\..\\x"});
    const Outcome bad = setup(refused, {"--dest", (home / "tick").string(), "--yes"});
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.errors.find("on line"), std::string::npos) << bad.errors;
    EXPECT_EQ(differences(homeTree(), base), "");
}

// An existing destination Setup cannot write in is said to be that, not "cannot
// be created"; it adds no user to the shared record, and the run leaves nothing.
TEST_F(Records, AnExistingDestinationThatCannotBeWrittenIsSaidSo) {
    const fs::path locked = home / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const auto withLocked = homeTree();
    if (::access(locked.c_str(), W_OK) == 0) {
        GTEST_SKIP() << "running as root: a folder without write permission is writable";
    }
    const Outcome readOnly = setup(disk, {"--dest", locked.string(), "--yes"});
    EXPECT_EQ(readOnly.status, 1);
    EXPECT_NE(readOnly.errors.find("Setup cannot write in the " + locked.string() + " directory"),
              std::string::npos)
        << readOnly.errors;
    EXPECT_EQ(readOnly.errors.find("cannot be created"), std::string::npos) << readOnly.errors;
    EXPECT_EQ(differences(homeTree(), withLocked), "");
    fs::permissions(locked, fs::perms::owner_all);
}

// Two [Files] lines with one destination: the second is compared with the file
// the first put there. A picture without version information does not replace
// the meter (unattended keeps the existing file on a conflict).
TEST_F(Records, TheSecondFileOfOneNameIsComparedWithTheFirst) {
    const fs::path twice = distribution({"Picture, 1 - 1: kronodex.pn_, 1: kronodex, N"});
    const Outcome install = setup(twice, {"--dest", (home / "tick").string(), "--yes"});
    EXPECT_EQ(readFile(home / "tick/kronodex").substr(0, 4),
              "\x7f"
              "ELF")
        << install.errors;
    EXPECT_NE(install.errors.find("a newer or different file is installed: kept it"),
              std::string::npos)
        << install.errors;
    EXPECT_EQ(setup(twice, {"--uninstall", (home / "tick").string()}).status, 0);
}

// A SETUP.INF file named like one of its folders cannot be installed; the
// uninstall of what that run made says nothing about a file it never wrote and
// removes everything.
TEST_F(Records, AFileNamedLikeAFolderIsNotReportedAsLeft) {
    const auto base = homeTree();
    const fs::path clash = distribution({"Clash, 1 - 1: kronodex.pn_, 1: sub, N"}, {"2=sub"});
    EXPECT_NE(setup(clash, {"--dest", (home / "tick").string(), "--yes"}).status, 0);
    const Outcome removed = setup(clash, {"--uninstall", (home / "tick").string()});
    EXPECT_EQ(removed.status, 0) << removed.errors;
    EXPECT_EQ(removed.errors.find("cannot remove"), std::string::npos) << removed.errors;
    EXPECT_EQ(differences(homeTree(), base), "");
}

// Each install's uninstall takes its own <Filename> lines out of the group's menu
// file; the other install's stay.
TEST_F(Records, AnUninstallTakesItsItemsOutOfTheGroupsMenu) {
    ASSERT_EQ(setup(disk, {"--dest", (home / "a").string(), "--yes"}).status, 0);
    const auto aloneMenu = homeTree();
    ASSERT_EQ(setup(disk, {"--dest", (home / "b").string(), "--yes"}).status, 0);
    const Outcome removed = setup(disk, {"--uninstall", (home / "b").string()});
    EXPECT_EQ(removed.status, 0) << removed.errors;
    // The menu file and the shared record are again those of install a alone.
    EXPECT_EQ(differences(homeTree(), aloneMenu), "");
}

// A hand-edited shared record is refused whole, and neither an install nor an
// uninstall that meets it ends as a success.
TEST_F(Records, ARefusedSharedRecordEndsNonZero) {
    ASSERT_EQ(setup(disk, {"--dest", (home / "a").string(), "--yes"}).status, 0);
    const fs::path shared = home / ".local/lib/kronodex/kronodex-setup.manifest";
    writeFile(shared, readFile(shared) + "file\t1\t" + std::string(64, 'a') + "\t/etc/passwd\n");
    const Outcome install = setup(disk, {"--dest", (home / "b").string(), "--yes"});
    EXPECT_EQ(install.status, 1) << install.errors;
    const Outcome removed = setup(disk, {"--uninstall", (home / "a").string()});
    EXPECT_EQ(removed.status, 1) << removed.errors;
    EXPECT_NE(removed.errors.find("kept the shared files"), std::string::npos) << removed.errors;
    EXPECT_TRUE(fs::exists("/etc/passwd"));
}

// Each folder files are put into is synced once, whatever the number of files.
TEST_F(Records, EachFolderIsSyncedOnce) {
    if (::access("/usr/bin/strace", X_OK) != 0) {
        GTEST_SKIP() << "strace is not installed";
    }
    std::vector<std::string> lines;
    for (int i = 0; i < 20; ++i) {
        lines.push_back("Part " + std::to_string(i) + ", 1 - 1: P" + std::to_string(i) + ".BIN, " +
                        std::to_string(1 + i % 2) + ": P" + std::to_string(i) + ".BIN, N");
    }
    const fs::path program = distribution(lines, {"2=sub"});
    for (int i = 0; i < 20; ++i) {
        writeFile(program.parent_path() / ("P" + std::to_string(i) + ".BIN"), "part\n");
    }
    const fs::path trace = dir.path() / "fsync.txt";
    std::vector<std::string> traced =
        underStrace({"-qq", "-y", "-o", trace.string(), "-e", "trace=fsync", program.string(),
                     "--dest", (home / "tick").string(), "--yes"});
    ASSERT_EQ(setup(traced[0], {traced.begin() + 1, traced.end()}).status, 0);
    std::map<std::string, int> syncs;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        const auto open = line.find('<'), close = line.find('>');
        if (open != std::string::npos && close != std::string::npos) {
            ++syncs[line.substr(open + 1, close - open - 1)];
        }
    }
    // The destination is synced for each rewrite of its manifest too; its folder
    // below, holding only files, once.
    EXPECT_EQ(syncs[(home / "tick/sub").string()], 1);
}

// A folder Setup makes before a manifest records it is named first in a record
// that a reboot keeps: killed at the n-th mkdir of an install (the system
// directory's folders, the destination), with the runtime folder then emptied as
// a reboot empties it, `--uninstall` leaves the home as it was and a new install
// succeeds.
TEST_F(Records, FoldersMadeBeforeTheirManifestOutliveAReboot) {
    if (::access("/usr/bin/strace", X_OK) != 0) {
        GTEST_SKIP() << "strace is not installed";
    }
    const fs::path tick = home / "tick";
    for (const int n : {2, 3, 4}) {
        SCOPED_TRACE("killed at mkdir " + std::to_string(n));
        freshHome();
        const auto base = homeTree();
        const std::vector<std::string> killed = underStrace(
            {"-qq", "-o", "/dev/null", "-e", "inject=mkdir:signal=KILL:when=" + std::to_string(n),
             disk.string(), "--dest", tick.string(), "--yes"});
        EXPECT_NE(setup(killed[0], {killed.begin() + 1, killed.end()}).status, 0);
        fs::remove_all(runtime);
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        setup(disk, {"--uninstall", tick.string()});
        EXPECT_EQ(differences(homeTree(), base), "");
        EXPECT_EQ(setup(disk, {"--dest", tick.string(), "--yes"}).status, 0);
    }
}

}  // namespace
}  // namespace races
