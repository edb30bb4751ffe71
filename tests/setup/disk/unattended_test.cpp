// setup --dest DIR --yes and setup --uninstall DIR, run as a script runs them:
// no display at all, a private home.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"
#include "tests/support/waitfor.h"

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

    // The shell command that runs `program` with only the private home's
    // environment (no display), in the working directory `from` (the home unless given).
    std::string commandLine(const fs::path& program, const std::vector<std::string>& args,
                            const fs::path& from = {}) const {
        std::string command = "cd '" + (from.empty() ? home : from).string() +
                              "' && env -i PATH=/usr/bin:/bin HOME='" + home.string() +
                              "' XDG_RUNTIME_DIR='" + runtime.string() + "' '" + program.string() +
                              "'";
        for (const std::string& arg : args) {
            command += " '" + arg + "'";
        }
        return command;
    }

    // Runs a program of build/disk, its two streams in files.
    SetupRun run(const std::string& program, const std::vector<std::string>& args,
                 const fs::path& from = {}) {
        const fs::path errors = dir.path() / "errors.txt";
        const fs::path output = dir.path() / "output.txt";
        const std::string command = commandLine(fs::path(KX_DISK) / program, args, from) + " 2>'" +
                                    errors.string() + "' >'" + output.string() + "'";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(errors), readFile(output)};
    }

    // Runs `program` as `program ... 2>&1 | cat` would: both streams into one pipe,
    // read to its end (its `output`).
    SetupRun piped(const fs::path& program, const std::vector<std::string>& args) {
        SetupRun run;
        FILE* pipe = ::popen((commandLine(program, args) + " 2>&1").c_str(), "r");
        if (!pipe) {
            return run;
        }
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            run.output += buffer;
        }
        const int status = ::pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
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
    writeFile(home / ".local/state/kronodex/Kronodex.DAT", "the meter's log\n");
    EXPECT_EQ(setup({"--uninstall", (home / "tick").string(), "--purge"}).status, 0);
    EXPECT_FALSE(fs::exists(home / ".local/state/kronodex"));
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

// Every command line of both programs: what they print, their status, and that
// a refused one starts nothing and touches no file.
TEST_F(Unattended, CommandLinesAsATable) {
    const std::string usage = "usage: setup ";
    const std::string menuUsage = "usage: kronodex-menu ";
    const struct {
        std::string program;
        std::vector<std::string> args;
        int status;
        std::string output, errors;  // each a part of what is printed ("" for nothing)
    } cases[] = {
        {"setup", {"--help"}, 0, usage, ""},
        {"setup", {"--version"}, 0, "setup (Kronodex) 2.1d\n", ""},
        {"setup", {"--bogus"}, 2, "", "setup: unknown option '--bogus'\n" + usage},
        {"setup", {"-h"}, 2, "", "setup: unexpected argument '-h'\n" + usage},
        {"setup", {"kronodex"}, 2, "", "setup: unexpected argument 'kronodex'\n" + usage},
        {"setup", {"--dest", "tick"}, 2, "", "--dest needs --yes"},
        {"setup", {"--yes"}, 2, "", "--yes needs --dest DIR"},
        {"setup", {"--dest"}, 2, "", "--dest needs a value"},
        {"setup", {"--dest", "", "--yes"}, 2, "", "--dest needs a directory"},
        {"setup", {"--dest=", "--yes"}, 2, "", "--dest needs a directory"},
        {"setup", {"--dest", "a", "--dest", "b", "--yes"}, 2, "", "--dest is given twice"},
        {"setup", {"--yes=no", "--dest", "a"}, 2, "", "--yes takes no value"},
        {"setup", {"--uninstall", "tick", "--yes"}, 2, "", "--uninstall is never given with"},
        {"setup", {"--purge"}, 2, "", "--purge is given only with --uninstall"},
        {"setup", {"--autostart"}, 2, "", "--autostart is given only with --dest DIR --yes"},
        {"setup", {"--dest", "/" + std::string(1023, 'd'), "--yes"}, 2, "", "longer than 1023"},
        {"kronodex-menu", {"--help"}, 0, menuUsage, ""},
        {"kronodex-menu", {"--version"}, 0, "kronodex-menu (Kronodex) 2.1d\n", ""},
        {"kronodex-menu",
         {"--idle"},
         2,
         "",
         "kronodex-menu: unknown option '--idle'\n" + menuUsage},
        {"kronodex-menu", {"--idle-exit=soon"}, 2, "", "--idle-exit needs a number of seconds"},
        {"kronodex-menu", {"--idle-exit", "-1"}, 2, "", "--idle-exit needs a number"},
        {"kronodex-menu", {"--ready-fd", "3x"}, 2, "", "--ready-fd needs a file descriptor"},
        {"kronodex-menu", {"now"}, 2, "", "unexpected argument 'now'"},
    };
    const auto before = tree();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program + " " + (c.args.empty() ? "" : c.args[0]));
        const SetupRun run = this->run(c.program, c.args);
        EXPECT_EQ(run.status, c.status) << run.errors;
        EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
        EXPECT_NE(run.errors.find(c.errors), std::string::npos) << run.errors;
        EXPECT_EQ(run.output.empty(), c.output.empty()) << run.output;
        EXPECT_EQ(run.errors.empty(), c.errors.empty()) << run.errors;
        EXPECT_EQ(tree(), before);
        EXPECT_TRUE(fs::is_empty(runtime));  // no menu server, no lock
    }
    // "--opt=value" is "--opt value".
    EXPECT_EQ(setup({"--dest=tick", "--yes"}).status, 0);
    EXPECT_TRUE(fs::exists(home / "tick/kronodex"));
    EXPECT_EQ(setup({"--uninstall=" + (home / "tick").string()}).status, 0);
    EXPECT_FALSE(fs::exists(home / "tick"));
}

// On the command line a relative directory starts at the working directory, for
// the install and the uninstall alike.
TEST_F(Unattended, RelativeDirectoriesStartAtTheWorkingDirectory) {
    const fs::path work = home / "Documents";
    const SetupRun install = setup({"--dest", "tick/../kx", "--yes"}, work);
    ASSERT_EQ(install.status, 0) << install.errors;
    EXPECT_TRUE(fs::exists(work / "kx/kronodex"));
    EXPECT_FALSE(fs::exists(home / "kx"));
    const SetupRun uninstall = setup({"--uninstall", "kx"}, work);
    EXPECT_EQ(uninstall.status, 0) << uninstall.errors;
    EXPECT_FALSE(fs::exists(work / "kx"));
}

// A source file that cannot be read: the run names the file and the disk it
// would have asked for, and fails.
TEST_F(Unattended, AnUnreadableSourceNamesTheFileAndTheDisk) {
    const fs::path disk = dir.path() / "disk";
    fs::copy(KX_DISK, disk);
    fs::remove(disk / "kronodex.pn_");
    const SetupRun run = piped(disk / "setup", {"--dest", "tick", "--yes"});
    const std::string& errors = run.output;
    EXPECT_EQ(run.status, 1) << errors;
    EXPECT_NE(errors.find("setup: cannot read " + (disk / "kronodex.pn_").string() + "\n"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("the disk \"Internet Tick Wise Disk 1\" is asked for (reading from " +
                          disk.string() + "/)"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("setup: The software has not been successfully installed."),
              std::string::npos);
}

// The menu server setup starts outlives it as a daemon: it holds none of
// setup's output (a pipe reaches its end as soon as setup ends), does not keep
// the destination busy, and has a session of its own.
TEST_F(Unattended, APipedInstallEndsWhenSetupDoesAndTheServerHoldsNothing) {
    const SetupRun run = piped(fs::path(KX_DISK) / "setup", {"--dest", "tick", "--yes"});
    EXPECT_EQ(run.status, 0) << run.output;
    // The pipe ended while the server still waits out its idle time.
    pid_t server = 0;
    for (const auto& entry : fs::directory_iterator(runtime / "kronodex-menu")) {
        server = std::stoi(entry.path().filename().string().substr(std::string("server-").size()));
    }
    ASSERT_GT(server, 0);
    const fs::path proc = "/proc/" + std::to_string(server);
    ASSERT_TRUE(fs::exists(proc)) << "the menu server ended before the pipe did";
    EXPECT_EQ(fs::read_symlink(proc / "cwd"), "/");
    for (const char* fd : {"0", "1", "2"}) {
        EXPECT_EQ(fs::read_symlink(proc / "fd" / fd), "/dev/null") << fd;
    }
    EXPECT_EQ(::getsid(server), server);
    ::kill(server, SIGTERM);
    EXPECT_TRUE(testsupport::waitFor(10, [&] { return fs::is_empty(runtime / "kronodex-menu"); }));
}

}  // namespace
