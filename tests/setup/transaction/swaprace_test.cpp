// The built setup raced by kx_swapper, which swaps a folder or a file for a link
// to somewhere else with renameat2(RENAME_EXCHANGE): the destination, a
// subfolder of it (once, after a random pause), a file of the disk, and a
// folder during an uninstall. Nothing is read from outside the disk, nothing is
// written or removed outside the destination, and a success always has a
// manifest that names every file. KX_RACE_RUNS sets the runs of each race
// (a few by default; the long run is a separate one).

#include <fstream>
#include <set>

#include "tests/setup/transaction/privatehome.h"

namespace races {
namespace {

using testsupport::readFile;
using testsupport::writeFile;

int runsOfEachRace() {
    const char* runs = std::getenv("KX_RACE_RUNS");
    return runs && std::atoi(runs) > 0 ? std::atoi(runs) : 12;
}

class SwapRace : public PrivateHome {
protected:
    const fs::path stop = dir.path() / "stop";

    // Starts the swapper; `finishSwapper` ends it (a looping one restores the names).
    pid_t startSwapper(const fs::path& a, const fs::path& b, const std::string& mode,
                       const std::string& argument) {
        fs::remove(stop);
        return start({KX_SWAPPER, a.string(), b.string(), mode, argument},
                     dir.path() / "swapper.txt");
    }
    void finishSwapper(pid_t swapper) {
        writeFile(stop, "");
        finish(swapper, dir.path() / "swapper.txt");
    }

    // What the user's folders hold: the home and the folder outside it.
    std::map<std::string, std::string> userTree() const {
        auto all = tree(home);
        all.merge(tree(outside));
        return all;
    }

    // The files a successful install's manifest must name, relative to DIR.
    static std::set<std::string> recordedFiles(const fs::path& destination) {
        std::set<std::string> files;
        std::ifstream in(destination / "kronodex-setup.manifest");
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("file\t", 0) == 0) {
                const fs::path path = line.substr(line.rfind('\t') + 1);
                if (path.string().rfind(destination.string() + "/", 0) == 0) {
                    files.insert(path.lexically_relative(destination).string());
                }
            }
        }
        return files;
    }
};

// The destination swapped for a link to a folder outside, back and forth, while
// setup installs into it: setup installs into the folder it opened or refuses,
// and its manifest lies beside its files.
TEST_F(SwapRace, TheDestinationSwappedForALink) {
    const fs::path tick = home / "tick";
    fs::create_directory(tick);
    fs::create_directory_symlink(outside, home / "swap");
    const auto base = userTree();
    for (int i = 0; i < runsOfEachRace(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        const pid_t swapper = startSwapper(tick, home / "swap", "loop", stop.string());
        const Outcome install = run({diskUnderTest() + "/setup", "--dest", tick.string(), "--yes"});
        finishSwapper(swapper);
        stopMenuServers();
        // Setup may have resolved the link before it opened the destination: then
        // the whole installation is outside, never a part of it.
        const bool wentOutside = fs::exists(outside / "kronodex-setup.manifest");
        const fs::path used = wentOutside ? outside : tick;
        EXPECT_TRUE(wentOutside || fs::is_empty(outside)) << differences(tree(outside), {});
        if (install.status == 0) {
            EXPECT_EQ(recordedFiles(used), (std::set<std::string>{"kronodex", "kronodex.png"}))
                << install.errors;
        }
        std::string said = install.errors + readFile(used / "kronodex-setup.manifest") +
                           readFile(home / ".local/lib/kronodex/kronodex-setup.manifest");
        for (const fs::path& place : {tick, outside}) {
            if (fs::exists(place / "kronodex-setup.manifest")) {
                const Outcome removed =
                    run({diskUnderTest() + "/setup", "--uninstall", place.string()});
                EXPECT_EQ(removed.status, 0) << install.errors << removed.errors;
                said += removed.errors;
            }
        }
        EXPECT_EQ(differences(userTree(), base), "") << said << differences(tree(dir.path()), {});
    }
}

// A subfolder of the destination swapped once for a link to a folder outside,
// at a random moment of the install.
TEST_F(SwapRace, ASubfolderSwappedOnce) {
    std::vector<std::string> lines;
    for (int i = 0; i < 12; ++i) {
        lines.push_back("Part " + std::to_string(i) + ", 1 - 1: P" + std::to_string(i) +
                        ".BIN, 2: P" + std::to_string(i) + ".BIN, N");
    }
    const fs::path setup = distribution(lines, {"2=sub"});
    std::set<std::string> expected = {"kronodex", "kronodex.png"};
    for (int i = 0; i < 12; ++i) {
        writeFile(setup.parent_path() / ("P" + std::to_string(i) + ".BIN"),
                  std::string(100000, char('a' + i)));
        expected.insert("sub/P" + std::to_string(i) + ".BIN");
    }
    const fs::path tick = home / "tick";
    fs::create_directory_symlink(outside, home / "swap");
    const auto base = userTree();
    int successes = 0;
    for (int i = 0; i < runsOfEachRace(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        const pid_t swapper = startSwapper(tick / "sub", home / "swap", "once", "30000");
        const Outcome install = run({setup.string(), "--dest", tick.string(), "--yes"});
        const bool swapped = fs::is_symlink(tick / "sub");
        finishSwapper(swapper);
        if (swapped) {
            fs::rename(home / "swap", home / "swap.real");  // the real folder, back in place
            fs::rename(tick / "sub", home / "swap");
            fs::rename(home / "swap.real", tick / "sub");
        }
        stopMenuServers();
        EXPECT_TRUE(fs::is_empty(outside)) << differences(tree(outside), {});
        if (install.status == 0) {
            ++successes;
            EXPECT_EQ(recordedFiles(tick), expected) << install.errors;
        }
        EXPECT_EQ(run({setup.string(), "--uninstall", tick.string()}).status, 0);
        EXPECT_EQ(differences(userTree(), base), "");
    }
    std::printf("%d of %d installs succeeded\n", successes, runsOfEachRace());
}

// A file of the disk swapped for a link to a file outside it, back and forth:
// what is installed is the disk's file or nothing.
TEST_F(SwapRace, ASourceFileSwappedForALink) {
    const fs::path setup = distribution({});
    const fs::path icon = setup.parent_path() / "kronodex.pn_";
    const std::string secret = "not the disk's to give\n";
    writeFile(outside / "secret.txt", secret);
    fs::create_symlink(outside / "secret.txt", setup.parent_path() / "evil");
    const fs::path tick = home / "tick";
    for (int i = 0; i < runsOfEachRace(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        const pid_t swapper =
            startSwapper(icon, setup.parent_path() / "evil", "loop", stop.string());
        const Outcome install = run({setup.string(), "--dest", tick.string(), "--yes"});
        finishSwapper(swapper);
        stopMenuServers();
        EXPECT_NE(readFile(tick / "kronodex.png"), secret);
        if (install.status == 0) {
            EXPECT_EQ(readFile(tick / "kronodex.png").substr(1, 3), "PNG");
        }
        EXPECT_EQ(readFile(outside / "secret.txt"), secret);
        EXPECT_EQ(run({setup.string(), "--uninstall", tick.string()}).status, 0);
    }
}

// A folder of the destination swapped once during the uninstall (as soon as its
// first file is gone, or at a random moment), for a link to a folder outside that
// holds the very same files: nothing outside goes.
TEST_F(SwapRace, AFolderSwappedDuringTheUninstall) {
    std::vector<std::string> lines;
    for (int i = 0; i < 60; ++i) {
        lines.push_back("Part " + std::to_string(i) + ", 1 - 1: P" + std::to_string(i) +
                        ".BIN, 2: P" + std::to_string(i) + ".BIN, N");
    }
    const fs::path setup = distribution(lines, {"2=sub"});
    for (int i = 0; i < 60; ++i) {
        const std::string name = "P" + std::to_string(i) + ".BIN";
        writeFile(setup.parent_path() / name, "part " + std::to_string(i) + "\n");
        writeFile(outside / name, "part " + std::to_string(i) + "\n");
    }
    const fs::path tick = home / "tick";
    fs::create_directory_symlink(outside, home / "swap");
    const auto outsideBefore = tree(outside);
    const auto base = userTree();
    for (int i = 0; i < runsOfEachRace(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        ASSERT_EQ(run({setup.string(), "--dest", tick.string(), "--yes"}).status, 0);
        stopMenuServers();
        const pid_t swapper =
            i % 2 == 0
                ? startSwapper(tick / "sub", home / "swap", "gone", (tick / "sub/P0.BIN").string())
                : startSwapper(tick / "sub", home / "swap", "once", "6000");
        const Outcome removed = run({setup.string(), "--uninstall", tick.string()});
        finishSwapper(swapper);
        EXPECT_EQ(differences(tree(outside), outsideBefore), "") << removed.errors;
        if (fs::is_symlink(tick / "sub")) {
            fs::rename(home / "swap", home / "swap.real");  // the real folder, back in place
            fs::rename(tick / "sub", home / "swap");
            fs::rename(home / "swap.real", tick / "sub");
        }
        // With the folder back in place, an uninstall finishes the job.
        if (fs::exists(tick)) {
            run({setup.string(), "--uninstall", tick.string()});
        }
        EXPECT_EQ(differences(userTree(), base), "");
    }
}

}  // namespace
}  // namespace races
