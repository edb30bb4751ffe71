// setup --dest DIR --yes and setup --uninstall DIR, run as a script runs them:
// no display at all, a private home.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

struct SetupRun {
    int status = -1;
    std::string errors;
    std::string output;
};

class Unattended : public testing::Test {
protected:
    testsupport::TempDir dir;
    fs::path home = dir.path() / "home";
    fs::path runtime = dir.path() / "run";

    void SetUp() override {
        fs::create_directories(home / "Documents");
        writeFile(home / "Documents/letter.txt", "the user's own file\n");
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
    }

    // Runs a program of build/disk with only the private home's environment (no
    // display), in the working directory `from` (the home unless given).
    SetupRun run(const std::string& program, const std::vector<std::string>& args,
                 const fs::path& from = {}) {
        const fs::path errors = dir.path() / "errors.txt";
        const fs::path output = dir.path() / "output.txt";
        std::string command = "cd '" + (from.empty() ? home : from).string() +
                              "' && env -i PATH=/usr/bin:/bin HOME='" + home.string() +
                              "' XDG_RUNTIME_DIR='" + runtime.string() + "' '" KX_DISK "/" +
                              program + "'";
        for (const std::string& arg : args) {
            command += " '" + arg + "'";
        }
        command += " 2>'" + errors.string() + "' >'" + output.string() + "'";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(errors), readFile(output)};
    }
    SetupRun setup(const std::vector<std::string>& args, const fs::path& from = {}) {
        return run("setup", args, from);
    }

    // Every path under the home with its bytes (directories with none).
    std::map<std::string, std::string> tree() const {
        std::map<std::string, std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(home)) {
            entries[entry.path().string()] =
                entry.is_regular_file() ? readFile(entry.path()) : std::string("<dir>");
        }
        return entries;
    }
};

TEST_F(Unattended, InstallThenUninstallLeavesTheHomeAsItWas) {
    const auto before = tree();
    const SetupRun install = setup({"--dest", "apps-tick", "--yes", "--autostart"});
    ASSERT_EQ(install.status, 0) << install.errors;
    EXPECT_NE(install.errors.find("setup: Setup has installed the software successfully and added"),
              std::string::npos)
        << install.errors;
    EXPECT_TRUE(fs::exists(home / "apps-tick/kronodex"));
    EXPECT_FALSE(fs::is_empty(home / ".config/autostart"));
    EXPECT_FALSE(fs::is_empty(home / ".local/share/applications"));

    const SetupRun uninstall = setup({"--uninstall", (home / "apps-tick").string()});
    EXPECT_EQ(uninstall.status, 0) << uninstall.errors;
    EXPECT_EQ(tree(), before);
}

TEST_F(Unattended, AChangedFileIsKeptAndNamed) {
    ASSERT_EQ(setup({"--dest", "tick", "--yes"}).status, 0);
    writeFile(home / "tick/kronodex.png", "changed by the user");
    writeFile(home / "tick/Kronodex.DAT", "the meter's log\n");  // never setup's to remove

    const SetupRun uninstall = setup({"--uninstall", (home / "tick").string()});
    EXPECT_EQ(uninstall.status, 1);
    EXPECT_NE(uninstall.errors.find("kept " + (home / "tick/kronodex.png").string()),
              std::string::npos)
        << uninstall.errors;
    EXPECT_EQ(readFile(home / "tick/kronodex.png"), "changed by the user");
    EXPECT_EQ(readFile(home / "tick/Kronodex.DAT"), "the meter's log\n");
    EXPECT_FALSE(fs::exists(home / "tick/kronodex"));
    EXPECT_FALSE(fs::exists(home / ".local/share/applications"));

    // Installed again, then removed with --purge: the log goes as well.
    EXPECT_EQ(setup({"--dest", "tick", "--yes"}).status, 0);
    writeFile(home / "tick/Kronodex.DAT", "the meter's log\n");
    EXPECT_EQ(setup({"--uninstall", (home / "tick").string(), "--purge"}).status, 0);
    // The directory was there before this install (holding the changed file): it stays.
    EXPECT_TRUE(fs::is_empty(home / "tick"));
}

TEST_F(Unattended, AHandEditedManifestReachingOutsideIsRefusedWhole) {
    ASSERT_EQ(setup({"--dest", "tick", "--yes"}).status, 0);
    const fs::path manifest = home / "tick/kronodex-setup.manifest";
    const std::string recorded = readFile(manifest);
    const std::string letter = (home / "Documents/letter.txt").string();
    const auto letterEntry = [&](const std::string& path) {
        return "file\t20\t" +
               std::string("8f3d2b1a5c3e0e1b1c5b8c2f1e0d9c8b7a6f5e4d3c2b1a0f9e8d7c6b5a4f3e2d") +
               "\t" + path + "\n";
    };
    for (const std::string& hostile :
         {letterEntry(letter), letterEntry((home / "tick/../Documents/letter.txt").string()),
          std::string("dir\t") + (home / "Documents").string() + "\n",
          std::string("dir\t") + home.string() + "\n", letterEntry("/etc/passwd"),
          std::string("rm -rf ~\n")}) {
        writeFile(manifest, recorded + hostile);
        const SetupRun uninstall = setup({"--uninstall", (home / "tick").string()});
        EXPECT_EQ(uninstall.status, 1) << hostile;
        EXPECT_NE(uninstall.errors.find("nothing was removed"), std::string::npos)
            << uninstall.errors;
        EXPECT_TRUE(fs::exists(home / "tick/kronodex")) << hostile;
        EXPECT_EQ(readFile(home / "Documents/letter.txt"), "the user's own file\n");
    }
    // A link planted in the destination that leads outside is not followed.
    fs::create_directory_symlink(home / "Documents", home / "tick/docs");
    writeFile(manifest, recorded + "file\t20\t" + std::string(64, 'a') + "\t" +
                            (home / "tick/docs/letter.txt").string() + "\n");
    EXPECT_EQ(setup({"--uninstall", (home / "tick").string()}).status, 1);
    EXPECT_TRUE(fs::exists(home / "Documents/letter.txt"));
}

TEST_F(Unattended, FailuresEndWithANonZeroStatusAndSayWhy) {
    writeFile(home / "blocked", "a file where the directory should go\n");
    const SetupRun blocked = setup({"--dest", "blocked", "--yes"});
    EXPECT_NE(blocked.status, 0);
    EXPECT_NE(blocked.errors.find("cannot be created"), std::string::npos) << blocked.errors;

    EXPECT_EQ(setup({"--dest", "x"}).status, 2);  // --yes missing: a usage error
    EXPECT_EQ(setup({"--uninstall", (home / "Documents").string()}).status, 1);
    EXPECT_EQ(readFile(home / "Documents/letter.txt"), "the user's own file\n");
}

}  // namespace
