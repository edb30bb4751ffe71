// The `kronodex` command line, `kronodex quit` and the place of the session log,
// on the built program.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "meter/app/logplace.h"
#include "platform/profile.h"
#include "tests/meter/app/meterfolder.h"
#include "tests/meter/app/meterprocess.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;
using apptest::MeterProcess;
using apptest::waitFor;

namespace {

// Every name under `root` with its type, permission bits and bytes (a link's
// target), except what the test harness itself writes (stdoutN/stderrN.txt).
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    // Maps each relative path to a string that changes with the entry's mode or content, so two
    // snapshots can be compared with ==. Time stamps are left out: rewriting a file with the same
    // bytes does not count as a change.
    std::map<std::string, std::string> tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = it->path().lexically_relative(root).string();
        // Only names directly under the root are skipped; a file called stdout deeper in the tree
        // would still be recorded.
        if (it.depth() == 0 && (name.starts_with("stdout") || name.starts_with("stderr"))) {
            continue;
        }
        struct stat info {};
        ::lstat(it->path().c_str(), &info);
        // st_mode holds both the file type and the permission bits, so a chmod alone makes the
        // snapshots differ. lstat describes a link itself, not its target. Directories and other
        // special entries are recorded by mode alone.
        std::string what = std::to_string(info.st_mode) + " ";
        if (S_ISLNK(info.st_mode)) {
            what += fs::read_symlink(it->path()).string();
        } else if (S_ISREG(info.st_mode)) {
            what += testsupport::readFile(it->path());
        }
        tree[name] = what;
    }
    return tree;
}

// Counts newlines, so text without a final newline has its last line left out: "a" gives 0 and
// "a\n" gives 1.
std::size_t Lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The lines the program itself wrote ("kronodex: ..."), not Qt's.
std::string OwnLines(const std::string& text) {
    std::string own;
    std::size_t at = 0;
    while (at < text.size()) {
        // Without a further newline find returns npos; min then picks the last character, and the
        // + 1 makes `end` the text's size. So "kronodex: a" (11 characters) gives 11 and the loop
        // ends. A newline that was found is included in the line.
        const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        // 10 is the length of "kronodex: ", the prefix that sets the program's own messages apart.
        if (text.compare(at, 10, "kronodex: ") == 0) {
            own += text.substr(at, end - at);
        }
        at = end;
    }
    return own;
}

using CommandLine = apptest::MeterFolder;

// No case starts a meter or touches a file, in a home that has nothing yet (no
// settings: a meter started there would show the month-reset notice).
TEST_F(CommandLine, HelpVersionAndBadLinesStartNothingAndTouchNothing) {
    // Help and version requests end with 0 and write to standard output only; lines that cannot be
    // understood end with 2 and write to standard error only.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;  // what standard output starts with ("" for nothing)
        const char* err;  // what standard error starts with ("" for nothing)
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: kronodex [COMMAND]\n", ""},
        {{"-h"}, 0, "Usage: kronodex [COMMAND]\n", ""},
        {{"quit", "--help"}, 0, "Usage: kronodex [COMMAND]\n", ""},
        {{"--version"}, 0, "kronodex 2.1d\n", ""},
        {{"HiStOrY", "--version"}, 0, "kronodex 2.1d\n", ""},
        {{"--bogus"}, 2, "", "kronodex: unknown option '--bogus'\nUsage: kronodex"},
        {{"-x"}, 2, "", "kronodex: unknown option '-x'\nUsage: kronodex"},
        {{"--version=2"}, 2, "", "kronodex: option '--version' takes no value\nUsage:"},
        {{"--help=all"}, 2, "", "kronodex: option '--help' takes no value\nUsage:"},
        {{"start"}, 2, "", "kronodex: unknown command 'start'\nUsage: kronodex"},
        {{"quit", "now"}, 2, "", "kronodex: unexpected argument 'now'\nUsage: kronodex"},
        {{"history", "quit"}, 2, "", "kronodex: unexpected argument 'quit'\nUsage: kronodex"},
        {{"-session"}, 2, "", "kronodex: option '-session' needs a value\nUsage: kronodex"},
        {{"quit", "-session", "1"}, 2, "", "kronodex: option '-session' belongs to the meter's"},
    };
    // An empty XDG variable counts as unset by the XDG base directory rules, so the program has to
    // work out its default folders, as in a new home.
    const std::map<std::string, std::string> freshHome = {{"XDG_CONFIG_HOME", ""},
                                                          {"XDG_DATA_HOME", ""},
                                                          {"XDG_STATE_HOME", ""},
                                                          {"XDG_RUNTIME_DIR", ""}};
    // These folders are made before the first snapshot, so that they are not taken for something
    // the program created. The runtime folder is open to its owner only, as XDG_RUNTIME_DIR has to
    // be.
    fs::create_directories(dir.path() / "home");
    fs::create_directories(dir.path() / "runtime");
    fs::permissions(dir.path() / "runtime", fs::perms::owner_all);
    for (const auto& c : cases) {
        const std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        const auto before = Snapshot(dir.path());
        MeterProcess run(dir.path(), c.args, freshHome);
        ASSERT_EQ(run.wait(20), c.status) << what << ": " << run.errors();
        // Every text starts with "", so for a stream that should stay silent this check proves
        // nothing; the comparison of empty() below it does.
        EXPECT_TRUE(run.output().starts_with(c.out)) << what << ": " << run.output();
        EXPECT_EQ(run.output().empty(), std::string(c.out).empty()) << what;
        EXPECT_TRUE(run.errors().starts_with(c.err)) << what << ": " << run.errors();
        EXPECT_EQ(run.errors().empty(), std::string(c.err).empty()) << what;
        EXPECT_EQ(Snapshot(dir.path()), before) << what << ": the home changed";
    }
}

// True when `pid` is stopped (SIGSTOP), and when a SIGTERM waits for it.
bool Stopped(pid_t pid) {
    // The stat line reads "pid (name) state ...". The name may itself contain spaces or
    // parentheses, so the state is looked for after the last ')'. "T" is a process stopped by a
    // signal.
    const std::string stat = testsupport::readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && stat.compare(close, 4, ") T ") == 0;
}
bool TermPending(pid_t pid) {
    // ShdPnd is the mask of signals pending for the whole process, 16 hexadecimal digits after an
    // 8-character label. Signal n is bit n - 1, so SIGTERM (15) is 0x4000. A stopped process does
    // not act on a SIGTERM, which therefore stays visible here until SIGCONT.
    const std::string status = testsupport::readFile("/proc/" + std::to_string(pid) + "/status");
    const auto at = status.find("ShdPnd:\t");
    return at != std::string::npos &&
           (std::stoull(status.substr(at + 8, 16), nullptr, 16) & (1ull << (SIGTERM - 1))) != 0;
}

// A quit from the moment the meter holds its lock, while start-up still runs (the
// meter is held still there, before it has recorded itself in Special/hwnd), is
// carried out once start-up has finished. The meter stops itself (through the
// preloaded watcher) just before it first opens its settings, which it does
// only once it holds the lock: so every round is early, however loaded the
// machine is.
TEST_F(CommandLine, QuitAsSoonAsTheLockIsHeldEndsTheMeter) {
    prepare();
    const fs::path lock = dir.path() / "runtime" / "kronodex.lock";
    const std::map<std::string, std::string> heldStill = {
        {"LD_PRELOAD", KX_IOWATCH_LIBRARY},
        {"IOWATCH_STOP_AT_OPEN", "1"},
        {"ASAN_OPTIONS", apptest::asanOptionsBesidePreloads()}};
    int early = 0;
    for (int round = 0; round < 10 && early < 3; ++round) {
        fs::remove(lock);
        MeterProcess meter(dir.path(), {}, heldStill);
        ASSERT_TRUE(waitFor(20, [&] { return Stopped(meter.pid()) || meter.wait(0) >= 0; }))
            << meter.errors();
        ASSERT_EQ(testsupport::readFile(lock), std::to_string(meter.pid()) + "\n");
        const bool beforeStartUp = read("Special", "hwnd") != std::to_string(meter.pid());
        early += beforeStartUp ? 1 : 0;
        MeterProcess quit(dir.path(), {"quit"});
        EXPECT_TRUE(waitFor(20, [&] { return TermPending(meter.pid()) || quit.wait(0) >= 0; }));
        meter.signal(SIGCONT);
        EXPECT_EQ(quit.wait(60), 0) << round << ": " << quit.errors();
        EXPECT_EQ(meter.wait(20), 0)
            << round << (beforeStartUp ? " (early)" : "") << ": " << meter.errors();
        EXPECT_EQ(read("Special", "hwnd"), "0") << round;
        EXPECT_NE(read("CumulTime", "nOrgSeconds"), "<absent>") << round;
    }
    EXPECT_GE(early, 1) << "no round stopped the meter before its start-up";
}

// A second meter on the same settings file, reached through links from another
// home with another runtime folder, is refused as one in the same home is: it
// ends at once, and the first goes on.
TEST_F(CommandLine, ASecondMeterOnTheSameSettingsThroughLinksIsRefused) {
    prepare();
    MeterProcess first(dir.path(), {});
    ASSERT_TRUE(waitFor(20, [&] { return running(first); })) << first.errors();
    const fs::path settingsFolder = dir.path() / "config/kronodex";
    const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> links = {
        {"the settings folder a link",
         [&](const fs::path& config) {
             fs::create_directories(config);
             fs::create_directory_symlink(settingsFolder, config / "kronodex");
         }},
        {"the settings file a link",
         [&](const fs::path& config) {
             fs::create_directories(config / "kronodex");
             fs::create_symlink(settingsFolder / "Kronodex.ini", config / "kronodex/Kronodex.ini");
         }},
    };
    for (const auto& [name, link] : links) {
        testsupport::TempDir other;
        link(other.path() / "config");
        MeterProcess second(other.path(), {});
        EXPECT_EQ(second.wait(20), 0) << name << ": " << second.errors();
        EXPECT_EQ(first.wait(0), -1) << name;
        EXPECT_EQ(read("Special", "hwnd"), std::to_string(first.pid())) << name;
    }
    MeterProcess quit(dir.path(), {"quit"});
    EXPECT_EQ(quit.wait(60), 0) << quit.errors();
    EXPECT_EQ(first.wait(20), 0);
}

// A runtime folder that is not there yet is made private to the user: the lock
// lives in it.
TEST_F(CommandLine, ARuntimeFolderTheMeterMakesIsPrivate) {
    prepare();
    const fs::path runtime = dir.path() / "fresh/runtime";
    MeterProcess meter(dir.path(), {}, {{"XDG_RUNTIME_DIR", runtime.string()}});
    ASSERT_TRUE(waitFor(20, [&] { return running(meter); })) << meter.errors();
    EXPECT_EQ(fs::status(runtime).permissions(), fs::perms::owner_all);
    EXPECT_TRUE(fs::exists(runtime / "kronodex.lock"));
    meter.signal(SIGTERM);
    EXPECT_EQ(meter.wait(20), 0);
}

// Special/hwnd names another user's-settings meter (another home, another lock):
// the quit finds no meter of its own and leaves that one running.
TEST_F(CommandLine, QuitNeverEndsAMeterOfOtherSettings) {
    // A second folder with its own settings and runtime directory stands for the other meter.
    testsupport::TempDir other;
    testsupport::writeFile(other.path() / "config/kronodex/Kronodex.ini",
                           apptest::SettingsText(other.path(), ""));
    MeterProcess otherMeter(other.path(), {});
    ASSERT_TRUE(waitFor(20, [&] {
        return platform::GetPrivateProfileString(
                   "Special", "hwnd", "", 20,
                   (other.path() / "config/kronodex/Kronodex.ini").string()) ==
               std::to_string(otherMeter.pid());
    })) << otherMeter.errors();

    prepare();
    // The id is that of a real, running meter, the hardest case: neither a look at the process nor
    // its program name could tell it from the quit's own. Only the lock can.
    testsupport::writeFile(settingsPath(),
                           testsupport::readFile(settingsPath()) +
                               "[Special]\nhwnd=" + std::to_string(otherMeter.pid()) + "\n");
    MeterProcess quit(dir.path(), {"quit"});
    EXPECT_EQ(quit.wait(60), 1);
    EXPECT_EQ(quit.errors(), "kronodex: no meter of this user is running; nothing to quit\n");
    EXPECT_EQ(otherMeter.wait(0), -1) << "the other meter was ended";

    // The counterpart: with the other folder's settings the same command does end that meter, so
    // the refusal above was not due to a meter that cannot be quit.
    MeterProcess quitOther(other.path(), {"quit"});
    EXPECT_EQ(quitOther.wait(60), 0) << quitOther.errors();
    EXPECT_EQ(otherMeter.wait(20), 0);
}

// The meter started with a log in its working directory: it moves the log to
// the state folder, once, and logs there; a log in both stays where it is.
TEST_F(CommandLine, TheLogOfTheWorkingDirectoryMovesToTheStateFolder) {
    prepare("CarrierDetect=0\nTrigger=<None>\nSeekAddress=0\n");
    // One finished session of an earlier run. Its length serves as the offset for the searches
    // below, so that this LOGON and LOGOFF are not taken for those the meter adds.
    const std::string earlier =
        "LOGON  -> Sun Dec 03 19:59:12 1995\r\r\n"
        "LOGOFF -> Sun Dec 03 20:00:12 1995      (00:01:00)\r\n\r\r\n";
    const fs::path working = dir.path() / "Kronodex.DAT";
    const fs::path state = dir.path() / "xstate/kronodex/Kronodex.DAT";
    const std::map<std::string, std::string> env = {{"XDG_STATE_HOME", dir.path() / "xstate"}};
    testsupport::writeFile(working, earlier);
    {
        MeterProcess meter(dir.path(), {}, env);
        // A LOGON behind the earlier text shows that the move is done and that the meter already
        // writes to the new place.
        ASSERT_TRUE(waitFor(20, [&] {
            return testsupport::readFile(state).find("LOGON", earlier.size()) != std::string::npos;
        })) << meter.errors();
        EXPECT_FALSE(fs::exists(working));
        EXPECT_TRUE(testsupport::readFile(state).starts_with(earlier));
        MeterProcess quit(dir.path(), {"quit"}, env);
        EXPECT_EQ(quit.wait(60), 0);
        EXPECT_EQ(meter.wait(20), 0);
        // Comparing the whole of the program's own lines proves that the move is announced exactly
        // once.
        EXPECT_EQ(OwnLines(meter.errors()), "kronodex: the session log " + working.string() +
                                                " is moved to " + state.string() + "\n");
    }
    EXPECT_NE(testsupport::readFile(state).find("LOGOFF", earlier.size()), std::string::npos);
    // The state folder did not exist before, so these permissions are the ones the program gave
    // it: 0700.
    EXPECT_EQ(fs::status(state.parent_path()).permissions(), fs::perms::owner_all);

    // The report, started anywhere, reads the log the meter writes.
    testsupport::TempDir elsewhere;
    testsupport::writeFile(elsewhere.path() / "empty.DAT", "");
    // Runs in another working directory, so a relative log name is looked up there. Only the XDG
    // variables lead to the first folder's settings and log.
    const auto report = [&](std::vector<std::string> args) {
        MeterProcess run(elsewhere.path(), args,
                         {{"XDG_STATE_HOME", dir.path() / "xstate"},
                          {"XDG_CONFIG_HOME", dir.path() / "config"}});
        EXPECT_EQ(run.wait(20), 0) << run.errors();
        return run.output();
    };
    const std::string figures = report({"report", "--json"});
    // The report without --log must equal one with the state log named. The comparison with an
    // empty log shows that the two do not agree merely because both found nothing.
    EXPECT_EQ(figures, report({"report", "--json", "--log", state.string()}));
    EXPECT_NE(figures, report({"report", "--json", "--log", "empty.DAT"}));

    // From here there is a log in both places. Neither may be overwritten or merged, and the meter
    // keeps to the one in the state folder.
    testsupport::writeFile(working, "a log of its own\n");
    const std::string kept = testsupport::readFile(state);
    MeterProcess meter(dir.path(), {}, env);
    ASSERT_TRUE(waitFor(20, [&] {
        // The search starts behind the text of the first run, whose LOGON lines would otherwise
        // end the wait at once.
        return testsupport::readFile(state).find("LOGON", kept.size()) != std::string::npos;
    })) << meter.errors();
    MeterProcess quit(dir.path(), {"quit"}, env);
    EXPECT_EQ(quit.wait(60), 0);
    EXPECT_EQ(meter.wait(20), 0);
    EXPECT_EQ(testsupport::readFile(working), "a log of its own\n");
    EXPECT_EQ(OwnLines(meter.errors()), "kronodex: the session log is " + state.string() + "; " +
                                            working.string() + " is left as it is\n");
}

TEST_F(CommandLine, ANewLogIsPrivateToTheUser) {
    prepare("CarrierDetect=0\nTrigger=<None>\nSeekAddress=0\n");
    const fs::path state = dir.path() / "xstate/kronodex/Kronodex.DAT";
    const std::map<std::string, std::string> env = {{"XDG_STATE_HOME", dir.path() / "xstate"}};
    MeterProcess meter(dir.path(), {}, env);
    ASSERT_TRUE(waitFor(20, [&] { return fs::exists(state); })) << meter.errors();
    MeterProcess quit(dir.path(), {"quit"}, env);
    EXPECT_EQ(quit.wait(60), 0);
    EXPECT_EQ(meter.wait(20), 0);
    // Read and write for the owner only, 0600. The mode is set when the log is created, as there
    // was no earlier log whose mode could have been taken over.
    EXPECT_EQ(fs::status(state).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // With nothing to move and no second log, the meter has nothing to say about the log's place.
    EXPECT_EQ(OwnLines(meter.errors()), "");
}

// The move itself, each case once, also across file systems (/dev/shm is tmpfs).
TEST(LogPlace, MovesNeverLosesAndNeverReplaces) {
    testsupport::TempDir root;
    const std::string bytes = "LOGON  -> Sun Dec 03 19:59:12 1995\r\r\n";
    struct Case {
        const char* name;
        bool working;  // a log in the working directory
        bool state;    // a log in the state folder
        bool workingIsFolder;
        bool otherFileSystem;
        bool moved;
        const char* said;  // what is said starts with
    };
    const Case cases[] = {
        {"neither", false, false, false, false, false, ""},
        {"working only", true, false, false, false, true, "the session log "},
        {"working only, another file system", true, false, false, true, true, "the session log "},
        {"both", true, true, false, false, false, "the session log is "},
        {"a folder in the working directory", true, false, true, false, false, ""},
    };
    for (const auto& c : cases) {
        const fs::path work = root.path() / c.name / "work";
        fs::path stateDir = root.path() / c.name / "state/kronodex";
        if (c.otherFileSystem) {
            stateDir = fs::path("/dev/shm") / ("kronodex-test-" + std::to_string(::getpid())) /
                       "state/kronodex";
        }
        fs::create_directories(work);
        if (c.workingIsFolder) {
            fs::create_directories(work / "Kronodex.DAT");
        } else if (c.working) {
            testsupport::writeFile(work / "Kronodex.DAT", bytes);
        }
        if (c.state) {
            testsupport::writeFile(stateDir / "Kronodex.DAT", "the state's own\n");
        }
        if (c.working && !c.workingIsFolder) {
            fs::permissions(work / "Kronodex.DAT", fs::perms::owner_read | fs::perms::owner_write |
                                                       fs::perms::group_read |
                                                       fs::perms::others_read);
        }
        // A copy a killed move across file systems left behind.
        testsupport::writeFile(stateDir / ".Kronodex.DAT.a1B2c3", "half a copy");
        std::vector<std::string> said;
        meter::AdoptWorkingDirectoryLog(work / "Kronodex.DAT", stateDir / "Kronodex.DAT",
                                        [&](std::string_view text) { said.emplace_back(text); });
        EXPECT_TRUE(fs::is_directory(stateDir)) << c.name;
        EXPECT_EQ(said.size(), std::string(c.said).empty() && !c.workingIsFolder ? 0u : 1u)
            << c.name;
        if (!said.empty()) {
            EXPECT_TRUE(said[0].starts_with(c.said)) << c.name << ": " << said[0];
        }
        if (c.moved) {
            EXPECT_FALSE(fs::exists(work / "Kronodex.DAT")) << c.name;
            EXPECT_EQ(testsupport::readFile(stateDir / "Kronodex.DAT"), bytes) << c.name;
            EXPECT_EQ(Lines(said[0]), 0u);
            // A 0644 log becomes private to the user, as a new one is.
            EXPECT_EQ(fs::status(stateDir / "Kronodex.DAT").permissions(),
                      fs::perms::owner_read | fs::perms::owner_write)
                << c.name;
        } else if (c.working) {
            EXPECT_TRUE(fs::exists(work / "Kronodex.DAT")) << c.name;
            if (!c.workingIsFolder) {
                EXPECT_EQ(testsupport::readFile(work / "Kronodex.DAT"), bytes) << c.name;
            }
        }
        if (c.state) {
            EXPECT_EQ(testsupport::readFile(stateDir / "Kronodex.DAT"), "the state's own\n");
        }
        // No temporary file is left beside the moved log, nor the one of before.
        EXPECT_EQ(std::distance(fs::directory_iterator(stateDir), fs::directory_iterator()),
                  c.moved || c.state ? 1 : 0)
            << c.name;
        if (c.otherFileSystem) {
            fs::remove_all(stateDir.parent_path().parent_path());
        }
    }
    // Started in the state folder itself: one file, nothing to say.
    const fs::path same = root.path() / "same/kronodex";
    testsupport::writeFile(same / "Kronodex.DAT", bytes);
    std::vector<std::string> said;
    meter::AdoptWorkingDirectoryLog(same / "Kronodex.DAT", same / "Kronodex.DAT",
                                    [&](std::string_view text) { said.emplace_back(text); });
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(testsupport::readFile(same / "Kronodex.DAT"), bytes);
}

}  // namespace
