/*
 * Checks where the platform layer keeps its settings, state and log, and how it finds and loads
 * libraries. The directories are steered through environment variables and the program directory
 * override. Both belong to the whole process, so most changes sit in objects whose destructors
 * undo them. The search tests build a SearchDirs, drop files into its directories and ask
 * findLibraryFile or LoadLibrary what turns up.
 */
#include "platform/posix/library.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/profile.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;
using testsupport::writeFile;

namespace {

// Sets an environment variable for one test and restores it.
class EnvValue {
public:
    EnvValue(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string because the setenv or unsetenv below may
        // invalidate the pointer getenv returned.
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        // Null removes the variable, which is a different case from setting it to an empty string;
        // the tests below use both.
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~EnvValue() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    // Empty when the variable did not exist before, so that the destructor removes it again
    // instead of leaving it set to "".
    std::optional<std::string> old_;
};

// Program, system and Windows directories of one test's own.
struct SearchDirs {
    // Members are built in this order, so root has to come first: the paths and both variables are
    // derived from it. Destruction runs backwards, so the variables are restored before the
    // directory goes.
    testsupport::TempDir root;
    fs::path program = root.path() / "program";
    // setenv copies the string, so the pointer into the temporary path need only last for this
    // constructor call.
    EnvValue home{"HOME", (root.path() / "home").c_str()};
    EnvValue config{"XDG_CONFIG_HOME", (root.path() / "config").c_str()};
    fs::path system = root.path() / "home/.local/lib/kronodex";
    fs::path windows = root.path() / "config/kronodex";

    SearchDirs() {
        fs::create_directories(program);
        platform::setProgramDirectory(program);
    }
    // An empty path lifts the override, so later tests see the running program's own directory
    // again.
    ~SearchDirs() { platform::setProgramDirectory({}); }
};

}  // namespace

TEST(Library, DirectoriesFollowHomeAndTheXdgFolders) {
    EnvValue home("HOME", "/home/somebody");
    {
        EnvValue config("XDG_CONFIG_HOME", "/cfg");
        EXPECT_EQ(platform::windowsDirectory(), fs::path("/cfg/kronodex"));
    }
    {
        EnvValue config("XDG_CONFIG_HOME", "relative/cfg");  // not absolute: ignored
        EXPECT_EQ(platform::windowsDirectory(), fs::path("/home/somebody/.config/kronodex"));
    }
    EXPECT_EQ(platform::systemDirectory(), fs::path("/home/somebody/.local/lib/kronodex"));
    // The session log: one place per user, whatever the working directory.
    for (const auto& [state, log] :
         {std::pair<const char*, const char*>{nullptr, "/home/somebody/.local/state/kronodex"},
          {"", "/home/somebody/.local/state/kronodex"},
          {"relative/state", "/home/somebody/.local/state/kronodex"},
          {"/st", "/st/kronodex"}}) {
        // Unset, empty and relative values all fall back to .local/state below HOME; only the
        // absolute /st is taken.
        EnvValue stateHome("XDG_STATE_HOME", state);
        EXPECT_EQ(platform::sessionLogPath(), fs::path(log) / "Kronodex.DAT")
            << (state ? state : "XDG_STATE_HOME unset");
    }
}

TEST(Library, MeterAndInstallerAgreeOnTheDirectoriesWhateverHomeSays) {
    EnvValue config("XDG_CONFIG_HOME", nullptr);
    EnvValue state("XDG_STATE_HOME", nullptr);
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    // pw_dir points into storage that a later getpwuid call may overwrite, so it is copied before
    // the loop calls the code under test.
    const fs::path home = user->pw_dir;
    // HOME unset, empty or relative: the password database's home directory.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home", "."}) {
        EnvValue homeValue("HOME", value);
        const std::string what = value ? std::string("HOME=") + value : "HOME unset";
        EXPECT_EQ(platform::profileDirectory(), platform::windowsDirectory()) << what;
        EXPECT_EQ(platform::settingsDirectory(), home / ".config/kronodex") << what;
        EXPECT_EQ(platform::systemDirectory(), home / ".local/lib/kronodex") << what;
        EXPECT_EQ(platform::stateDirectory(), home / ".local/state/kronodex") << what;
        EXPECT_EQ(platform::profilePath("Kronodex.ini").parent_path(), platform::windowsDirectory())
            << what;
    }
}

TEST(Library, ProgramDirectoryIsTheRunningProgramsUnlessSet) {
    // /proc/self/exe is the kernel's link to the running binary, so the expected directory does
    // not depend on how the test was started.
    EXPECT_EQ(platform::programDirectory(), fs::read_symlink("/proc/self/exe").parent_path());
    platform::setProgramDirectory("/opt/disk");
    EXPECT_EQ(platform::programDirectory(), fs::path("/opt/disk"));
    platform::setProgramDirectory({});
    EXPECT_EQ(platform::programDirectory(), fs::read_symlink("/proc/self/exe").parent_path());
}

TEST(Library, SearchGoesProgramThenSystemThenWindowsDirectory) {
    SearchDirs dirs;
    EXPECT_EQ(platform::librarySearchPath(),
              (std::vector<fs::path>{dirs.program, dirs.system, dirs.windows}));
    // The copies are added from the last directory searched to the first, so each new one has to
    // displace the previous answer. The other way round, the program directory's copy would win
    // from the start and show nothing about the rest.
    writeFile(dirs.windows / "A.DLL", "w");
    EXPECT_EQ(platform::findLibraryFile("A.DLL"), dirs.windows / "A.DLL");
    writeFile(dirs.system / "A.DLL", "s");
    EXPECT_EQ(platform::findLibraryFile("A.DLL"), dirs.system / "A.DLL");
    writeFile(dirs.program / "A.DLL", "p");
    EXPECT_EQ(platform::findLibraryFile("A.DLL"), dirs.program / "A.DLL");
}

TEST(Library, NamesMatchWithoutRegardToCaseExactFirst) {
    SearchDirs dirs;
    writeFile(dirs.system / "Ver.DLL", "x");
    EXPECT_EQ(platform::findLibraryFile("VER.DLL"), dirs.system / "Ver.DLL");
    writeFile(dirs.system / "VER.DLL", "y");
    EXPECT_EQ(platform::findLibraryFile("VER.DLL"), dirs.system / "VER.DLL");
    // The program directory is searched first, so this entry must be passed over and the search
    // must go on. In the system directory neither file matches "ver.dll" exactly, and VER.DLL is
    // the one expected.
    fs::create_directories(dirs.program / "ver.dll");  // a directory is no library
    EXPECT_EQ(platform::findLibraryFile("ver.dll"), dirs.system / "VER.DLL");
    EXPECT_EQ(platform::findLibraryFile(""), fs::path());
    EXPECT_EQ(platform::findLibraryFile("../home/x"), fs::path());
}

TEST(Library, CurrentDirectoryIsNotSearched) {
    SearchDirs dirs;
    testsupport::IsolatedHome cwd(dirs.root.path() / "cwd");
    // The file lies beside the three searched directories and in none of them.
    writeFile(dirs.root.path() / "cwd" / "PLANTED.DLL", "x");
    EXPECT_EQ(platform::findLibraryFile("PLANTED.DLL"), fs::path());
    EXPECT_EQ(platform::LoadLibrary("PLANTED.DLL"), platform::kLoadFileNotFound);
}

TEST(Library, LoadFailuresAreSmallHandles) {
    SearchDirs dirs;
    EXPECT_EQ(platform::LoadLibrary("MISSING.DLL"), platform::kLoadFileNotFound);
    EXPECT_FALSE(platform::lastLoadErrorText().empty());
    // The file is asked for in another case below, so the lookup has to succeed before the load
    // can fail on the contents.
    writeFile(dirs.program / "BROKEN.DLL", "not a shared object");
    const platform::ModuleHandle broken = platform::LoadLibrary("broken.dll");
    EXPECT_EQ(broken, platform::kLoadInvalidFormat);
    EXPECT_TRUE(platform::isLoadError(broken));
    // A failure handle may be passed on without checking: looking up a name in it gives null.
    EXPECT_EQ(platform::GetProcAddress(broken, "anything"), nullptr);
    platform::FreeLibrary(broken);  // ignored
    EXPECT_EQ(platform::LoadLibrary((dirs.program / "none.so").string()),
              platform::kLoadFileNotFound);
}
