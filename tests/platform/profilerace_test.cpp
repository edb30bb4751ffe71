// Another program saving the settings file while a save of ours is under way: its
// save is never lost, and ours lands on top of it.
//
// The moments are made exact by standing in for fsync(2) and the renames at link
// time: a test arms a step, and the next call runs it first (the editor's save)
// and then does the real call.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <functional>

#include "platform/profile.h"
#include "tests/support/tempdir.h"

namespace {

std::function<void()> beforeSync;   // runs at the next fsync
std::function<void()> beforePlace;  // runs at the next rename
bool noRenameFlags = false;         // renameat2 fails as on a file system without its flags

void runOnce(std::function<void()>& step) {
    if (step) {
        const auto run = std::move(step);
        step = nullptr;
        run();
    }
}

template <typename F>
F* real(const char* name) {
    return reinterpret_cast<F*>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    static auto* const next = real<int(int)>("fsync");
    runOnce(beforeSync);
    return next(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    static auto* const next = real<int(const char*, const char*)>("rename");
    runOnce(beforePlace);
    return next(from, to);
}

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to,
                         unsigned flags) noexcept {
    static auto* const next = real<int(int, const char*, int, const char*, unsigned)>("renameat2");
    if (noRenameFlags && flags != 0) {
        errno = EINVAL;
        return -1;
    }
    runOnce(beforePlace);
    return next(fromDir, from, toDir, to, flags);
}

namespace {

using platform::GetPrivateProfileInt;
using platform::GetPrivateProfileString;
using platform::WritePrivateProfileString;
using testsupport::readFile;
using testsupport::writeFile;

// An editor's save of `text` added at the end of the file: by rename, as most
// editors save, or written into the file in place.
void saveByRename(const std::filesystem::path& path, const std::string& text) {
    const auto temp = path.string() + ".edit";
    writeFile(temp, readFile(path) + text);
    ASSERT_EQ(::rename(temp.c_str(), path.c_str()), 0);
}

void saveInPlace(const std::filesystem::path& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
}

class ProfileRace : public testing::Test {
protected:
    ~ProfileRace() override {
        beforeSync = nullptr;
        beforePlace = nullptr;
        noRenameFlags = false;
    }
    std::filesystem::path path() const { return home.configDir() / "Kronodex.ini"; }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(home.configDir())) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }

    testsupport::TempDir dir;
    testsupport::IsolatedHome home{dir.path()};
};

TEST_F(ProfileRace, AnEditSavedDuringTheRewriteIsKept) {
    enum When { WhileSyncing, JustBeforeTheRename };
    struct Case {
        const char* name;
        const char* before;  // nullptr: no file yet
        When when;
        bool inPlace;
        const char* after;
    };
    const Case cases[] = {
        {"by rename while syncing", "[S]\nk=1\nj=1\n", WhileSyncing, false,
         "[S]\nk=2\nj=1\n[Hand]\nnote=kept\n"},
        {"by rename just before the rename", "[S]\nk=1\nj=1\n", JustBeforeTheRename, false,
         "[S]\nk=2\nj=1\n[Hand]\nnote=kept\n"},
        {"in place while syncing", "[S]\nk=1\nj=1\n", WhileSyncing, true,
         "[S]\nk=2\nj=1\n[Hand]\nnote=kept\n"},
        {"a new file while syncing", nullptr, WhileSyncing, false,
         "[Hand]\nnote=kept\n\n[S]\nk=2\n"},
        {"a new file just before the rename", nullptr, JustBeforeTheRename, false,
         "[Hand]\nnote=kept\n\n[S]\nk=2\n"},
    };
    for (const auto& c : cases) {
        std::filesystem::create_directories(home.configDir());
        if (c.before) {
            writeFile(path(), c.before);
            EXPECT_EQ(GetPrivateProfileString("S", "k", "", 8, "Kronodex.ini"), "1");  // parsed
        }
        auto& step = c.when == WhileSyncing ? beforeSync : beforePlace;
        step = [&] {
            if (c.inPlace) {
                saveInPlace(path(), "[Hand]\nnote=kept\n");
            } else {
                saveByRename(path(), "[Hand]\nnote=kept\n");
            }
        };
        EXPECT_TRUE(WritePrivateProfileString("S", "k", "2", "Kronodex.ini")) << c.name;
        EXPECT_FALSE(step) << c.name << ": the edit was not made";
        EXPECT_EQ(readFile(path()), c.after) << c.name;
        EXPECT_EQ(GetPrivateProfileString("Hand", "note", "", 8, "Kronodex.ini"), "kept") << c.name;
        EXPECT_EQ(files(), std::vector<std::string>{"Kronodex.ini"}) << c.name;
        std::filesystem::remove(path());
    }
}

// Where the file system cannot exchange two files, a save still lands, and an edit
// saved before the check is still kept.
TEST_F(ProfileRace, WithoutExchangeTheCheckStillHolds) {
    noRenameFlags = true;
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "1", "Kronodex.ini"));
    beforeSync = [&] { saveByRename(path(), "[Hand]\nnote=kept\n"); };
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "2", "Kronodex.ini"));
    EXPECT_FALSE(beforeSync);
    EXPECT_EQ(readFile(path()), "[S]\nk=2\n[Hand]\nnote=kept\n");
    EXPECT_EQ(files(), std::vector<std::string>{"Kronodex.ini"});
}

// An editor that saves again at every try of ours wins: the save gives up, says
// so once, and every edit is there.
TEST_F(ProfileRace, ASaveThatIsAlwaysOvertakenGivesUpAndKeepsEveryEdit) {
    writeFile(path(), "[S]\nk=1\n");
    int edits = 0;
    std::function<void()> edit = [&] {
        saveByRename(path(), "e" + std::to_string(edits++) + "=1\n");
        beforeSync = edit;
    };
    beforeSync = edit;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "2", "Kronodex.ini"));
    const std::string errors = testing::internal::GetCapturedStderr();
    beforeSync = nullptr;
    EXPECT_NE(errors.find("another program rewrote it"), std::string::npos) << errors;
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", 8, "Kronodex.ini"), "1");
    for (int i = 0; i < edits; ++i) {
        EXPECT_EQ(
            GetPrivateProfileString("S", ("e" + std::to_string(i)).c_str(), "", 8, "Kronodex.ini"),
            "1")
            << i;
    }
    EXPECT_GT(edits, 1);
    EXPECT_EQ(files(), std::vector<std::string>{"Kronodex.ini"});
}

// A second process saving the file by rename every 2.5 ms while this one saves a
// periodic backup's group of keys every millisecond: every edit and every group
// is in the end result. Each side counts its saves in a key of its own, read
// from the file and written back one higher, so a save lost by either side leaves
// its count short. The editor checks before it renames as the meter does (an
// editor that does not loses the meter's saves itself, which no care on the
// meter's side can prevent).
TEST_F(ProfileRace, NothingIsLostToABusyEditor) {
    writeFile(path(),
              "[Status]\nTrigger=<None>\nSeekAddress=0\n[CumulTime]\nnHours=0\n[LeftTime]\n"
              "nLeftHours=50\n[LastLogON]\nTime=0\nBackupTime=0\n");
    constexpr int kEdits = 400;
    const auto count = [](const char* section, const char* key) {
        return GetPrivateProfileInt(section, key, 0, "Kronodex.ini");
    };
    const pid_t editor = ::fork();
    if (editor == 0) {
        int failed = 0;
        for (int i = 0; i < kEdits; ++i) {
            const auto edits = std::to_string(count("Hand", "edits") + 1);
            failed += !WritePrivateProfileString("Hand", "edits", edits.c_str(), "Kronodex.ini");
            ::usleep(2500);
        }
        ::_exit(failed == 0 ? 0 : 1);
    }
    ASSERT_GT(editor, 0);
    int groups = 0;
    int status = 0;
    while (::waitpid(editor, &status, WNOHANG) == 0) {
        const auto n = std::to_string(groups % 60);
        platform::ProfileBatch batch("Kronodex.ini");
        batch.write("LastLogON", "BackupTime", std::to_string(1760000000 + groups).c_str());
        for (const char* key :
             {"nHours", "nMinutes", "nSeconds", "nOrgHours", "nOrgMinutes", "nOrgSeconds"}) {
            batch.write("CumulTime", key, n.c_str());
        }
        for (const char* key : {"nLeftHours", "nLeftMinutes", "nLeftSeconds"}) {
            batch.write("LeftTime", key, n.c_str());
        }
        batch.write("Meter", "saves", std::to_string(count("Meter", "saves") + 1).c_str());
        ASSERT_TRUE(batch.commit()) << groups;
        ++groups;
        ::usleep(1000);
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the editor's saves failed";
    EXPECT_EQ(count("Hand", "edits"), kEdits);
    EXPECT_EQ(count("Meter", "saves"), groups);
    EXPECT_EQ(count("LeftTime", "nLeftSeconds"), (groups - 1) % 60);
    EXPECT_EQ(files(), std::vector<std::string>{"Kronodex.ini"});
}

}  // namespace
