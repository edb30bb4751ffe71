// setup --dest DIR --yes and setup --uninstall DIR, run as a script runs them:
// no display at all, a private home.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

    // Runs `program` (build/disk/setup unless given) without a shell, with only the
    // private home's environment (no display), in the home; HOME is `homeGiven` when
    // not empty.
    SetupRun setupIn(const std::vector<std::string>& args, const fs::path& homeGiven = {},
                     const fs::path& program = KX_DISK "/setup") {
        const fs::path errors = dir.path() / "errors.txt";
        std::vector<std::string> argv = {"/usr/bin/env",
                                         "-i",
                                         "PATH=/usr/bin:/bin",
                                         "HOME=" + (homeGiven.empty() ? home : homeGiven).string(),
                                         "XDG_RUNTIME_DIR=" + runtime.string(),
                                         program.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        const pid_t pid = spawn(argv, errors, homeGiven.empty() ? home : homeGiven);
        int status = -1;
        ::waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), readFile(errors),
                ""};
    }

    // Starts argv[0] with those arguments (no shell: any byte may be passed) in the
    // folder `from`, standard error into `errors`.
    static pid_t spawn(const std::vector<std::string>& args, const fs::path& errors,
                       const fs::path& from) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(from.c_str()) != 0) {
                ::_exit(126);
            }
            std::vector<char*> argv;
            for (const std::string& arg : args) {
                argv.push_back(const_cast<char*>(arg.c_str()));
            }
            argv.push_back(nullptr);
            const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int out = ::open("/dev/null", O_WRONLY);
            ::dup2(err, 2);
            ::dup2(out, 1);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }

    // A copy of the distribution disk with `extraLines` added to its [Files] and
    // `dstDirs` to its [DstDirs].
    fs::path distribution(const std::vector<std::string>& extraLines,
                          const std::vector<std::string>& dstDirs = {}) {
        const fs::path disk = dir.path() / "disk";
        fs::copy(KX_DISK, disk, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        std::string inf = readFile(disk / "SETUP.INF");
        std::string files;
        for (const std::string& line : extraLines) {
            files += line + "\r\n";
        }
        inf.insert(inf.find("[PM Info]"), files);
        std::string dirs;
        for (const std::string& line : dstDirs) {
            dirs += line + "\r\n";
        }
        inf.insert(inf.find("[Files]"), dirs);
        writeFile(disk / "SETUP.INF", inf);
        return disk / "setup";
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

// The autostart entry is recorded once it is written: edited by the user
// afterwards, it is kept by the uninstall and named, like any changed file.
TEST_F(Unattended, AnEditedAutostartEntryIsKept) {
    ASSERT_EQ(setup({"--dest", "tick", "--yes", "--autostart"}).status, 0);
    const auto entries = fs::directory_iterator(home / ".config/autostart");
    ASSERT_NE(entries, fs::directory_iterator());
    const fs::path entry = entries->path();
    writeFile(entry, readFile(entry) + "X-Edited-By=the user\n");
    const SetupRun uninstall = setup({"--uninstall", (home / "tick").string()});
    EXPECT_EQ(uninstall.status, 1);
    EXPECT_NE(uninstall.errors.find("kept " + entry.string()), std::string::npos)
        << uninstall.errors;
    EXPECT_NE(readFile(entry).find("X-Edited-By=the user\n"), std::string::npos);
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
          std::string("rm -rf ~\n"),
          // Numbers beyond 64 bits, signed or padded, and flags other than 0 and 1.
          "file\t99999999999999999999999\t" + std::string(64, 'a') + "\t" +
              (home / "tick/kronodex").string() + "\n",
          "file\t-1\t" + std::string(64, 'a') + "\t" + (home / "tick/kronodex").string() + "\n",
          "file\t 1\t" + std::string(64, 'a') + "\t" + (home / "tick/kronodex").string() + "\n",
          "pending\t2\t" + (home / "tick/kronodex").string() + "\n",
          "user\t" + (home / "tick").string() + "\n"}) {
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

// The home behind a link, or --dest naming a link: the installation is recorded
// with the links resolved and removed by whichever path names it.
TEST_F(Unattended, AnInstallReachedThroughALinkIsUninstalled) {
    const fs::path homeLink = dir.path() / "home-link";
    fs::create_directory_symlink(home, homeLink);
    fs::create_directory(home / "real-apps");
    fs::create_directory_symlink(home / "real-apps", home / "apps");
    const auto before = tree();
    struct Case {
        fs::path home;
        std::string dest;
        fs::path uninstall;
    };
    for (const Case& c :
         {Case{homeLink, "tick", homeLink / "tick"}, Case{homeLink, "tick", home / "tick"},
          Case{home, (home / "apps").string(), home / "apps"},
          Case{homeLink, (homeLink / "apps").string(), home / "real-apps"}}) {
        const SetupRun install = setupIn({"--dest", c.dest, "--yes", "--autostart"}, c.home);
        ASSERT_EQ(install.status, 0) << install.errors;
        const SetupRun uninstall = setupIn({"--uninstall", c.uninstall.string()}, c.home);
        EXPECT_EQ(uninstall.status, 0) << c.dest << ": " << uninstall.errors;
        EXPECT_EQ(tree(), before) << c.dest << " removed through " << c.uninstall;
    }
}

// Two installations: each has its own menu entry, and the files they share stay
// until the last of them is removed.
TEST_F(Unattended, SharedFilesGoWithTheLastInstallThatUsesThem) {
    const auto before = tree();
    ASSERT_EQ(setupIn({"--dest", "a", "--yes"}).status, 0);
    ASSERT_EQ(setupIn({"--dest", "b", "--yes"}).status, 0);
    // The programs the menu entries start (Exec= unquoted), in order.
    const auto entries = [&] {
        std::vector<std::string> programs;
        for (const auto& entry : fs::directory_iterator(home / ".local/share/applications")) {
            const std::string text = readFile(entry.path());
            const auto start = text.find("\nExec=") + 6;
            std::string exec = text.substr(start, text.find('\n', start) - start);
            if (exec.front() == '"') {
                exec = exec.substr(1, exec.size() - 2);
            }
            programs.push_back(exec);
        }
        std::sort(programs.begin(), programs.end());
        return programs;
    };
    const std::string programA = (home / "a/kronodex").string();
    const std::string programB = (home / "b/kronodex").string();
    EXPECT_EQ(entries(), (std::vector<std::string>{programA, programB}));
    EXPECT_NE(readFile(home / "b/kronodex-setup.manifest").find(".local/share/applications/"),
              std::string::npos);

    const SetupRun a = setupIn({"--uninstall", (home / "a").string()});
    EXPECT_EQ(a.status, 0) << a.errors;
    EXPECT_FALSE(fs::exists(home / "a"));
    EXPECT_EQ(entries(), std::vector<std::string>{programB});
    EXPECT_TRUE(fs::exists(home / ".local/lib/kronodex/Ver.DLL"));
    EXPECT_TRUE(fs::exists(home / ".config/menus/applications-merged"));

    const SetupRun b = setupIn({"--uninstall", (home / "b").string()});
    EXPECT_EQ(b.status, 0) << b.errors;
    EXPECT_EQ(tree(), before);
}

// An installation that stops half way (killed, or failed for a missing file)
// leaves a manifest that names everything it made, and --uninstall removes
// exactly that, saying the installation was incomplete.
TEST_F(Unattended, AnInterruptedInstallIsRemovedExactly) {
    std::vector<std::string> lines;
    const std::string bytes(300000, 'k');
    for (int i = 0; i < 200; ++i) {
        lines.push_back("Part " + std::to_string(i) + ", 1 - 1: P" + std::to_string(i) +
                        ".BIN, 1: P" + std::to_string(i) + ".BIN, N");
    }
    const fs::path program = distribution(lines);
    for (int i = 0; i < 200; ++i) {
        writeFile(program.parent_path() / ("P" + std::to_string(i) + ".BIN"), bytes);
    }
    const auto before = tree();
    const fs::path manifest = home / "tick/kronodex-setup.manifest";
    // Killed as soon as the record starts (a temporary copy may be half written),
    // killed once some files are in place, or failed for a missing file. The files
    // go in place in one burst of renames just before the record is finished, too
    // quick to catch from outside: strace kills the run at its 25th rename (the
    // records' own renames come first), however fast or loaded the machine is.
    if (::access("/usr/bin/strace", X_OK) != 0) {
        GTEST_SKIP() << "strace is not installed";
    }
    for (const std::string how : {"killed at once", "killed later", "failed"}) {
        if (how != "failed") {
            const std::vector<std::string> install = {"/usr/bin/env",
                                                      "-i",
                                                      "PATH=/usr/bin:/bin",
                                                      "HOME=" + home.string(),
                                                      "XDG_RUNTIME_DIR=" + runtime.string(),
                                                      program.string(),
                                                      "--dest",
                                                      "tick",
                                                      "--yes"};
            std::vector<std::string> argv = install;
            if (how == "killed later") {
                argv = {"/usr/bin/strace",
                        "-f",
                        "-qq",
                        "-o",
                        "/dev/null",
                        "-e",
                        "inject=renameat:signal=KILL:when=25",
                        "--"};
                argv.insert(argv.end(), install.begin(), install.end());
            }
            const fs::path errors = dir.path() / "killed.txt";
            const pid_t pid = spawn(argv, errors, home);
            if (how == "killed at once") {
                // P3.BIN's pending line: the record has started.
                ASSERT_TRUE(testsupport::waitFor(
                    60, [&] { return readFile(manifest).find("/P3.BIN\n") != std::string::npos; }));
                ::kill(pid, SIGKILL);
            }
            ::waitpid(pid, nullptr, 0);
            EXPECT_FALSE(fs::exists(home / "tick/P199.BIN")) << how << ": the run was not stopped";
            if (how == "killed later") {
                const auto placed = std::count_if(
                    fs::directory_iterator(home / "tick"), fs::directory_iterator(),
                    [](const fs::directory_entry& e) { return e.path().extension() == ".BIN"; });
                EXPECT_GE(placed, 10) << "killed before any file was in place";
            }
        } else {
            fs::remove(program.parent_path() / "P150.BIN");  // the disk prompt cannot be answered
            EXPECT_NE(setupIn({"--dest", "tick", "--yes"}, {}, program).status, 0);
            EXPECT_TRUE(fs::exists(home / "tick/P149.BIN"));
        }
        EXPECT_EQ(readFile(manifest).rfind("incomplete\n", 0), 0u) << how;
        const SetupRun uninstall = setupIn({"--uninstall", (home / "tick").string()});
        EXPECT_EQ(uninstall.status, 0) << how << ": " << uninstall.errors;
        EXPECT_NE(uninstall.errors.find("was incomplete"), std::string::npos) << uninstall.errors;
        EXPECT_EQ(tree(), before) << how;
    }
}

// A folder of the destination swapped for a link to somewhere else while a file
// is written into it: the file in hand still lands in the folder that was
// opened, nothing is written through the link, and a file after the swap is
// refused.
TEST_F(Unattended, AFolderSwappedForALinkDuringTheInstallIsNotFollowed) {
    const fs::path program = distribution(
        {"Big, 1 - 1: BIG.BIN, 2: BIG.BIN, N", "Small, 1 - 1: SMALL.TXT, 2: SMALL.TXT, N"},
        {"2=sub"});
    const std::string big(32 << 20, 'b');
    writeFile(program.parent_path() / "BIG.BIN", big);
    writeFile(program.parent_path() / "SMALL.TXT", "a small file\n");
    const fs::path outside = dir.path() / "outside";
    fs::create_directories(outside);
    const fs::path errors = dir.path() / "swapped.txt";
    const pid_t pid =
        spawn({"/usr/bin/env", "-i", "PATH=/usr/bin:/bin", "HOME=" + home.string(),
               "XDG_RUNTIME_DIR=" + runtime.string(), program.string(), "--dest", "tick", "--yes"},
              errors, home);
    // The big file's temporary copy is being written: swap its folder.
    const fs::path sub = home / "tick/sub";
    ASSERT_TRUE(testsupport::waitFor(60, [&] {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(sub, error)) {
            if (entry.path().filename().string().starts_with("~ver")) {
                return true;
            }
        }
        return false;
    }));
    fs::rename(sub, home / "tick/sub.old");
    fs::create_directory_symlink(outside, sub);
    int status = -1;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_TRUE(readFile(home / "tick/sub.old/BIG.BIN") == big);
    // The small file went where the big one did, or (when it came after the swap)
    // was refused.
    if (WEXITSTATUS(status) == 0) {
        EXPECT_EQ(readFile(home / "tick/sub.old/SMALL.TXT"), "a small file\n");
    } else {
        EXPECT_NE(readFile(errors).find(sub.string() + " leads outside the destination directory"),
                  std::string::npos)
            << readFile(errors);
    }
}

// A name with a control character is refused before anything is written, and
// so is an uninstall given one.
TEST_F(Unattended, ANameWithAControlCharacterIsRefused) {
    for (const std::string name : {"tick\nx", "tick\tx", "tick\x1b[2Jx", "tick\x7fx"}) {
        const SetupRun install = setupIn({"--dest", name, "--yes"});
        EXPECT_NE(install.status, 0) << name;
        EXPECT_NE(install.errors.find("control character"), std::string::npos) << install.errors;
        EXPECT_FALSE(fs::exists(home / name));
        EXPECT_FALSE(fs::exists(home / ".local/share/applications"));
        const SetupRun uninstall = setupIn({"--uninstall", (home / name).string()});
        EXPECT_EQ(uninstall.status, 1);
        EXPECT_NE(uninstall.errors.find("control character"), std::string::npos);
    }
}

// A file of the disk that is a link: followed while it stays on the disk,
// refused when it leads off it.
TEST_F(Unattended, ASourceFileLinkMayNotLeadOffTheDisk) {
    const fs::path program = distribution({});
    const fs::path icon = program.parent_path() / "kronodex.pn_";
    fs::rename(icon, program.parent_path() / "icon.lz");
    fs::create_symlink("icon.lz", icon);
    ASSERT_EQ(setupIn({"--dest", "inside", "--yes"}, {}, program).status, 0);
    EXPECT_EQ(readFile(home / "inside/kronodex.png").substr(1, 3), "PNG");

    const fs::path outside = dir.path() / "secret.txt";
    writeFile(outside, "not the disk's to give\n");
    fs::remove(icon);
    fs::create_symlink(outside, icon);
    const SetupRun install = setupIn({"--dest", "outside", "--yes"}, {}, program);
    EXPECT_NE(install.status, 0);
    EXPECT_NE(install.errors.find(icon.string()), std::string::npos) << install.errors;
    EXPECT_NE(readFile(home / "outside/kronodex.png"), "not the disk's to give\n");
}

}  // namespace
