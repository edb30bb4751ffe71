/*
 * Checks reading and rewriting of INI-style settings at two levels. The table-driven cases hand
 * strings to ProfileText and compare the value found or the whole rewritten content, with no file
 * involved. The fixture cases pass a bare file name to the profile functions, which resolve it in
 * the config directory of a temporary home, and then look at the bytes, mode, inode and links left
 * on disk. Cases that could hang, or that must run without root's rights, go through a forked
 * child whose exit status carries the verdict.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <functional>

#include "tests/support/tempdir.h"

using platform::GetPrivateProfileInt;
using platform::GetPrivateProfileString;
using platform::ProfileText;
using platform::WritePrivateProfileString;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

struct ReadCase {
    const char* name;
    const char* content;
    const char* section;
    const char* key;
    // nullopt means the key was not found, while an empty string means it is there with nothing
    // after the equals sign.
    std::optional<std::string> expected;
};

class ProfileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, FindsTheValue) {
    const auto& c = GetParam();
    EXPECT_EQ(ProfileText(c.content).value(c.section, c.key), c.expected) << c.name;
}

// Lookup stops at the first section of the wanted name: in "[S] a=1 [S] k=2" the key k counts as
// absent although the second [S] has it. A lone CR ends a line as CR LF and LF do, so in the mixed
// case [S] begins a line of its own and k reads 2. A byte-order mark is skipped only at the very
// start; before a later [S] it makes that line no header, and k=1 stays part of [A].
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRead,
    testing::Values(
        ReadCase{"plain", "[Status]\nBackup=5\n", "Status", "Backup", "5"},
        ReadCase{"case of section and key", "[STATUS]\nbackup=5\n", "Status", "BackUp", "5"},
        ReadCase{"blanks around", " [ Status ] \n  Backup =  7  \n", "Status", "Backup", "7"},
        ReadCase{"CR LF endings", "[Status]\r\nBackup=5\r\n", "Status", "Backup", "5"},
        ReadCase{"no final newline", "[Status]\nBackup=5", "Status", "Backup", "5"},
        ReadCase{"absent key", "[Status]\nBackup=5\n", "Status", "Trigger", std::nullopt},
        ReadCase{"key in another section", "[A]\nBackup=5\n[Status]\n", "Status", "Backup",
                 std::nullopt},
        ReadCase{"first duplicate key wins", "[S]\nk=1\nk=2\n", "S", "k", "1"},
        ReadCase{"first duplicate section wins", "[S]\nk=1\n[S]\nk=2\n", "S", "k", "1"},
        ReadCase{"key only in a later duplicate section", "[S]\na=1\n[S]\nk=2\n", "S", "k",
                 std::nullopt},
        ReadCase{"comment is not an entry", "[S]\n;k=1\n", "S", "k", std::nullopt},
        ReadCase{"garbage lines ignored", "junk\n[S]\n\x01\x02 garbage\nk=3\n", "S", "k", "3"},
        ReadCase{"value with equals", "[S]\nk=a=b\n", "S", "k", "a=b"},
        ReadCase{"empty value", "[S]\nk=\n", "S", "k", ""},
        ReadCase{"title with brackets kept", "[Status]\nTrigger=<None>\n", "Status", "Trigger",
                 "<None>"},
        ReadCase{"value holding ] is no section header", "[Status]\nTrigger=Dial [ISP]\nBackup=5\n",
                 "Status", "Backup", "5"},
        ReadCase{"value holding a whole [section]", "[Status]\nTrigger=[Dialer] up\n", "Status",
                 "Trigger", "[Dialer] up"},
        ReadCase{"byte-order mark before the first section", "\xEF\xBB\xBF[Status]\nBackup=5\n",
                 "Status", "Backup", "5"},
        ReadCase{"CR-only line ends", "[Status]\rBackup=5\r[Service]\riYear=2026\r", "Service",
                 "iYear", "2026"},
        ReadCase{"CR-only ends do not run into the next section", "[A]\rk=1\r[S]\rj=2\r", "S", "k",
                 std::nullopt},
        ReadCase{"mixed line ends", "[A]\r\nx=1\r[S]\nk=2", "S", "k", "2"},
        ReadCase{"a mark inside the file is text", "[A]\n\xEF\xBB\xBF[S]\nk=1\n", "S", "k",
                 std::nullopt}));

struct NumberCase {
    const char* text;
    long long expected;
};

TEST(ProfileNumber, ReadsTheDecimalAtTheStart) {
    // Leading blanks and one sign are accepted, then digits up to the first other character:
    // "12abc" gives 12, and "0x1F" stops at the x and gives 0, as does text without digits.
    // Numbers too large for long long are held at the limit, and the lower limit is -LLONG_MAX,
    // one above LLONG_MIN.
    const NumberCase cases[] = {{"42", 42},
                                {"-17", -17},
                                {"  8", 8},
                                {"12abc", 12},
                                {"abc", 0},
                                {"", 0},
                                {"-", 0},
                                {"0x1F", 0},
                                {"007", 7},
                                {"+3", 3},
                                {"99999999999999999999", LLONG_MAX},
                                {"-99999999999999999999", -LLONG_MAX}};
    for (const auto& c : cases) {
        EXPECT_EQ(platform::parseProfileNumber(c.text), c.expected) << c.text;
    }
}

// Both before and after hold the whole content, so a case also fails when a line, a blank or a
// line ending that the write had no business with has changed.
struct WriteCase {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* text;  // nullptr removes
    const char* after;
};

class ProfileWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, ChangesOnlyWhatItMust) {
    const auto& c = GetParam();
    ProfileText profile(c.before);
    // A string_view must not be built from a null pointer, so null is turned into nullopt here,
    // which is how set is told to remove the key.
    profile.set(c.section, c.key, c.text ? std::optional<std::string_view>(c.text) : std::nullopt);
    EXPECT_EQ(profile.content(), c.after) << c.name;
}

// A replaced line keeps the key as the file spells it but loses everything after the equals sign:
// setting K to 5 turns "k=1 ; c" into "k=5". A new key goes after the section's last entry, ahead
// of the blank line before [T]. Line breaks in a value become blanks, since "a", newline, "b=c"
// would otherwise read back as a second entry b. With mixed endings the added c=3 takes CR LF from
// the first line, while b=2 keeps its CR.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileWrite,
    testing::Values(
        WriteCase{"new file", "", "Special", "hwnd", "12", "[Special]\nhwnd=12\n"},
        WriteCase{"replace keeps other lines", "; mine\n[S]\nk=1 ; c\nj=2\n", "S", "K", "5",
                  "; mine\n[S]\nk=5\nj=2\n"},
        WriteCase{"add to existing section before the next", "[S]\na=1\n\n[T]\nb=2\n", "S", "k",
                  "3", "[S]\na=1\nk=3\n\n[T]\nb=2\n"},
        WriteCase{"new section after the others", "[S]\na=1\n", "T", "k", "3",
                  "[S]\na=1\n\n[T]\nk=3\n"},
        WriteCase{"file without final newline", "[S]\na=1", "S", "k", "3", "[S]\na=1\nk=3\n"},
        WriteCase{"keeps CR LF endings", "[S]\r\na=1\r\n", "S", "k", "3", "[S]\r\na=1\r\nk=3\r\n"},
        WriteCase{"remove drops every duplicate", "[S]\nk=1\nx=0\nk=2\n", "S", "k", nullptr,
                  "[S]\nx=0\n"},
        WriteCase{"remove absent key changes nothing", "[S]\na=1\n", "S", "k", nullptr,
                  "[S]\na=1\n"},
        WriteCase{"line breaks in a value stay on one line", "", "S", "k", "a\nb=c\r",
                  "[S]\nk=a b=c \n"},
        WriteCase{"binary bytes elsewhere survive", "\xff\xfe\x01\n[S]\nk=1\n", "S", "k", "2",
                  "\xff\xfe\x01\n[S]\nk=2\n"},
        WriteCase{"byte-order mark kept", "\xEF\xBB\xBF[Status]\r\nk=1\r\n", "status", "K", "2",
                  "\xEF\xBB\xBF[Status]\r\nk=2\r\n"},
        WriteCase{"byte-order mark alone", "\xEF\xBB\xBF", "S", "k", "3", "\xEF\xBB\xBF[S]\nk=3\n"},
        WriteCase{"new section after a marked file", "\xEF\xBB\xBF[S]\na=1\n", "T", "k", "3",
                  "\xEF\xBB\xBF[S]\na=1\n\n[T]\nk=3\n"},
        WriteCase{"keeps CR-only endings", "[S]\ra=1\r[T]\rb=2\r", "S", "k", "3",
                  "[S]\ra=1\rk=3\r[T]\rb=2\r"},
        WriteCase{"new section after a CR-only file without final end", "[S]\ra=1", "T", "k", "3",
                  "[S]\ra=1\r\r[T]\rk=3\r"},
        WriteCase{"each line keeps its own ending", "[S]\r\na=1\nb=2\r", "S", "a", "9",
                  "[S]\r\na=9\nb=2\r"},
        WriteCase{"added lines take the first line's ending", "[S]\r\na=1\nb=2\r", "S", "c", "3",
                  "[S]\r\na=1\nb=2\rc=3\r\n"}));

class ProfileFileTest : public testing::Test {
protected:
    // dir must stay declared before home: home is built from its path, and members are destroyed
    // in reverse order, so the directory outlives the home that points into it.
    testsupport::TempDir dir;
    testsupport::IsolatedHome home{dir.path()};
};

std::filesystem::perms modeOf(const std::filesystem::path& path) {
    // status follows links, so for a link this is the mode of the file it leads to; the mask
    // leaves just the permission bits for the comparison.
    return std::filesystem::status(path).permissions() & std::filesystem::perms::mask;
}

TEST_F(ProfileFileTest, MissingFileGivesDefaultsAndFirstWriteCreatesIt) {
    EXPECT_EQ(GetPrivateProfileInt("Status", "Backup", 5, "Kronodex.ini"), 5);
    EXPECT_EQ(GetPrivateProfileString("Status", "Trigger", "<None>", 32, "Kronodex.ini"), "<None>");
    ASSERT_TRUE(WritePrivateProfileString("Status", "Backup", "7", "Kronodex.ini"));
    EXPECT_EQ(readFile(home.configDir() / "Kronodex.ini"), "[Status]\nBackup=7\n");
    // Written as Status and Backup, asked for in lower case: the file functions ignore case in
    // section and key just as ProfileText does.
    EXPECT_EQ(GetPrivateProfileInt("status", "backup", 5, "Kronodex.ini"), 7);
}

TEST_F(ProfileFileTest, FileNameMatchesWithoutCase) {
    writeFile(home.configDir() / "Kronodex.ini", "[Special]\nhwnd=1234\n");
    EXPECT_EQ(GetPrivateProfileString("Special", "hwnd", "0", 20, "kronodex.ini"), "1234");
    // The write has to land in the existing Kronodex.ini. Where file names are case-sensitive,
    // taking the name literally would create a second settings file beside it, which the last
    // check rules out.
    ASSERT_TRUE(WritePrivateProfileString("Special", "hwnd", "0", "KRONODEX.INI"));
    EXPECT_EQ(readFile(home.configDir() / "Kronodex.ini"), "[Special]\nhwnd=0\n");
    EXPECT_FALSE(std::filesystem::exists(home.configDir() / "KRONODEX.INI"));
}

TEST_F(ProfileFileTest, ValuesAreCutToTheBuffer) {
    // The size counts the terminating null, as in the Windows call of the same name, so 32 leaves
    // room for 31 characters: the 31 f's come back whole and the 32 g's lose one. The default is
    // cut by the same rule, size 4 giving "012", and size 0 gives an empty string.
    writeFile(home.configDir() / "Kronodex.ini", "[S]\nk=" + std::string(5000, 'x') +
                                                     "\nfits=" + std::string(31, 'f') +
                                                     "\nfull=" + std::string(32, 'g') + "\n");
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", 32, "Kronodex.ini"), std::string(31, 'x'));
    EXPECT_EQ(GetPrivateProfileString("S", "fits", "", 32, "Kronodex.ini"), std::string(31, 'f'));
    EXPECT_EQ(GetPrivateProfileString("S", "full", "", 32, "Kronodex.ini"), std::string(31, 'g'));
    EXPECT_EQ(GetPrivateProfileString("S", "absent", "0123456789", 4, "Kronodex.ini"), "012");
    EXPECT_EQ(GetPrivateProfileString("S", "k", "d", 0, "Kronodex.ini"), "");
}

TEST_F(ProfileFileTest, NumbersAndOutOfRangeValues) {
    // Results are held within int: 99999999999 fits long long but comes back as INT_MAX, and the
    // 20-digit negative number as INT_MIN. The default 9 is for absent keys only; "bad" and
    // "empty" are present, so their unusable text gives 0.
    writeFile(home.configDir() / "Kronodex.ini",
              "[S]\nneg=-3\nbad=x1\nhuge=99999999999\nempty=\nlow=-99999999999999999999\n");
    EXPECT_EQ(GetPrivateProfileInt("S", "low", 9, "Kronodex.ini"), INT_MIN);
    EXPECT_EQ(GetPrivateProfileInt("S", "neg", 9, "Kronodex.ini"), -3);
    EXPECT_EQ(GetPrivateProfileInt("S", "bad", 9, "Kronodex.ini"), 0);
    EXPECT_EQ(GetPrivateProfileInt("S", "huge", 9, "Kronodex.ini"), INT_MAX);
    EXPECT_EQ(GetPrivateProfileInt("S", "empty", 9, "Kronodex.ini"), 0);
}

TEST_F(ProfileFileTest, HandEditsAreReadAfresh) {
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "1", "Kronodex.ini"));
    // The new content is exactly as long as the old, so a reader that kept its parsed copy and
    // compared only the file size would still answer 1.
    writeFile(home.configDir() / "Kronodex.ini", "[S]\nk=2\n");
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 0, "Kronodex.ini"), 2);
}

TEST_F(ProfileFileTest, UnwritableFileFailsWithoutDamage) {
    if (::geteuid() == 0) {
        // Root writes through permissions; a directory in the file's place fails for all.
        std::filesystem::create_directories(home.configDir() / "Kronodex.ini");
        EXPECT_FALSE(WritePrivateProfileString("S", "k", "1", "Kronodex.ini"));
        return;
    }
    writeFile(home.configDir() / "Kronodex.ini", "[S]\nk=1\n");
    // Without write permission on the directory no new file can be made in it and none renamed,
    // although Kronodex.ini itself remains writable.
    std::filesystem::permissions(
        home.configDir(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "2", "Kronodex.ini"));
    // Restored before the content check, so that the temporary directory can be removed
    // afterwards.
    std::filesystem::permissions(home.configDir(), std::filesystem::perms::owner_all);
    EXPECT_EQ(readFile(home.configDir() / "Kronodex.ini"), "[S]\nk=1\n");
}

TEST_F(ProfileFileTest, WritingThroughALinkKeepsTheLink) {
    writeFile(dir.path() / "real.ini", "[S]\nk=1\n");
    std::filesystem::create_directories(home.configDir());
    std::filesystem::create_symlink(dir.path() / "real.ini", home.configDir() / "Kronodex.ini");
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", "Kronodex.ini"));
    // Renaming a new file onto the link's own path would put a regular file there and leave
    // real.ini at k=1. The link is therefore checked together with the content of its target.
    EXPECT_TRUE(std::filesystem::is_symlink(home.configDir() / "Kronodex.ini"));
    EXPECT_EQ(readFile(dir.path() / "real.ini"), "[S]\nk=2\n");
}

// A link whose file is missing (the target moved away, a fresh dotfile checkout)
// is written through as well: the write creates the file the link names.
TEST_F(ProfileFileTest, WritingThroughADanglingLinkCreatesItsTarget) {
    const auto link = home.configDir() / "Kronodex.ini";
    // The relative target is resolved from the folder that holds the link, not from the working
    // directory, so "../../real.ini" leads two levels up from the config directory to real.ini in
    // dir.
    struct Case {
        const char* name;
        std::filesystem::path points;  // what the link holds
        std::filesystem::path target;  // the file the write must create
    };
    const Case cases[] = {
        {"absolute", dir.path() / "real.ini", dir.path() / "real.ini"},
        {"relative", "../../real.ini", dir.path() / "real.ini"},
        {"through a second link", dir.path() / "second.ini", dir.path() / "real.ini"},
    };
    for (const auto& c : cases) {
        std::filesystem::create_directories(home.configDir());
        std::filesystem::create_symlink(c.points, link);
        // Only the third case needs another link, from second.ini to real.ini. The relative path
        // also differs from its target as text, which is why it is excluded separately.
        if (c.points != c.target && !c.points.is_relative()) {
            std::filesystem::create_symlink(c.target, c.points);
        }
        ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", "Kronodex.ini")) << c.name;
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.name;
        // read_symlink gives the stored path unresolved, so this would catch a write that had
        // replaced the link with one naming the final target.
        EXPECT_EQ(std::filesystem::read_symlink(link), c.points) << c.name;
        EXPECT_EQ(readFile(c.target), "[S]\nk=2\n") << c.name;
        // A file created through a link gets the same private mode, 0600, as one created directly.
        EXPECT_EQ(modeOf(c.target),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << c.name;
        EXPECT_EQ(GetPrivateProfileInt("S", "k", 0, "Kronodex.ini"), 2) << c.name;
        // The link and real.ini are used again by the next case. Where points and target are the
        // same path, the later remove finds nothing and merely returns false.
        std::filesystem::remove(link);
        std::filesystem::remove(c.points);
        std::filesystem::remove(c.target);
    }
}

// A link into a folder that does not exist is not replaced either: the write fails,
// says where, and creates no folder.
TEST_F(ProfileFileTest, ALinkIntoAMissingFolderIsKeptAndTheWriteFails) {
    const auto link = home.configDir() / "Kronodex.ini";
    std::filesystem::create_directories(home.configDir());
    std::filesystem::create_symlink(dir.path() / "gone" / "real.ini", link);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "2", "Kronodex.ini"));
    const std::string errors = testing::internal::GetCapturedStderr();
    // is_symlink examines the link itself, so it holds even though the target is missing; exists
    // would follow the link and report false.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "gone"));
    // The message has to name the path the link leads to, because the link's own name would not
    // tell the user which folder is absent.
    EXPECT_NE(errors.find((dir.path() / "gone" / "real.ini").string()), std::string::npos)
        << errors;
}

TEST_F(ProfileFileTest, NoTemporaryFilesLeftBehind) {
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(WritePrivateProfileString("S", "k", std::to_string(i).c_str(), "Kronodex.ini"));
    }
    int files = 0;
    // directory_iterator also lists names that begin with a dot, so a hidden temporary file from
    // any of the five saves would raise the count above one.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(home.configDir())) {
        ++files;
    }
    EXPECT_EQ(files, 1);
}

// Runs `check` in a child process, as user "nobody" when the tests run as root
// (root passes every permission check); true when it returned true within
// `seconds`. A child that hangs is killed and counts as a failure.
bool inChild(const std::function<bool()>& check, bool unprivileged = false, int seconds = 10) {
    const pid_t pid = ::fork();
    // The child reports through its exit status alone: a failed EXPECT inside check would be
    // recorded in the child's copy of memory and lost. _exit skips exit handlers and does not
    // flush output buffers copied from the parent. If check hangs, the alarm's signal ends the
    // process.
    if (pid == 0) {
        ::alarm(static_cast<unsigned>(seconds));
        // The order matters: groups and group id have to be changed while the process is still
        // root, because after setuid it may no longer do so. If any step fails the child stops,
        // rather than run check with rights that would make its result meaningless.
        if (unprivileged && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(2);
        }
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    // A child ended by a signal, as by the alarm, has no exit status, so WIFEXITED is tested
    // before WEXITSTATUS is used.
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(ProfileFileTest, NewFileIsPrivateAndAnExistingFileKeepsItsMode) {
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "1", "Kronodex.ini"));
    EXPECT_EQ(modeOf(home.configDir() / "Kronodex.ini"),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ::chmod((home.configDir() / "Kronodex.ini").c_str(), 0640);
    // A save puts a new file in the old one's place, as the inode check in the batch test shows,
    // so 0640 survives only if it is carried over to the new file.
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", "Kronodex.ini"));
    EXPECT_EQ(modeOf(home.configDir() / "Kronodex.ini"), std::filesystem::perms(0640));
}

TEST_F(ProfileFileTest, ABatchIsOneRewriteInTheOrderOfItsWrites) {
    writeFile(home.configDir() / "Kronodex.ini", "[A]\nx=1\n");
    struct stat before {};
    ::stat((home.configDir() / "Kronodex.ini").c_str(), &before);
    {
        // write only collects changes, and commit applies them all in one replacement of the file.
        // Until then a reader sees the old content.
        platform::ProfileBatch batch("Kronodex.ini");
        batch.write("B", "second", "2");
        batch.write("A", "x", "9");
        batch.write("B", "first", "1");
        batch.write("A", "gone", nullptr);
        EXPECT_EQ(readFile(home.configDir() / "Kronodex.ini"), "[A]\nx=1\n");  // nothing yet
        ASSERT_TRUE(batch.commit());
    }
    // x is replaced where it stands, and the new section B goes to the end with its keys in the
    // order written, second before first. Removing "gone", which was never there, leaves no trace.
    EXPECT_EQ(readFile(home.configDir() / "Kronodex.ini"), "[A]\nx=9\n\n[B]\nsecond=2\nfirst=1\n");
    struct stat after {};
    ::stat((home.configDir() / "Kronodex.ini").c_str(), &after);
    EXPECT_NE(after.st_ino, before.st_ino);  // replaced by a rename, never edited in place
    EXPECT_EQ(GetPrivateProfileInt("B", "first", 0, "Kronodex.ini"), 1);
}

// Something other than a regular file in the settings file's place (or the log's)
// is refused at once: reads give the defaults, writes fail, nothing waits.
TEST_F(ProfileFileTest, NonRegularFilesAreRefusedWithoutWaiting) {
    const auto path = home.configDir() / "Kronodex.ini";
    // Opening a FIFO to read normally blocks until a writer appears, and /dev/zero never reaches
    // an end of file, so a plain read of either could wait or run forever. That is why the checks
    // below run in a child with a time limit.
    const std::vector<std::pair<const char*, std::function<void()>>> kinds = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"directory", [&] { std::filesystem::create_directory(path); }},
        {"device", [&] { std::filesystem::create_symlink("/dev/zero", path); }},
    };
    for (const auto& [kind, make] : kinds) {
        std::filesystem::create_directories(home.configDir());
        make();
        EXPECT_TRUE(inChild([] {
            // The defaults 7 and "d" must come back unchanged, as for a missing file, yet the
            // write has to fail where a missing file would have been created.
            return GetPrivateProfileInt("S", "k", 7, "Kronodex.ini") == 7 &&
                   GetPrivateProfileString("S", "k", "d", 8, "Kronodex.ini") == "d" &&
                   !WritePrivateProfileString("S", "k", "1", "Kronodex.ini");
        })) << kind;
        // For the device case this removes the link in the config directory, not /dev/zero.
        std::filesystem::remove(path);
    }
}

TEST_F(ProfileFileTest, ReadOnlyFileIsLeftAloneAndTheRefusalReportedOnce) {
    const auto path = home.configDir() / "Kronodex.ini";
    writeFile(path, "[S]\nk=1\n");
    ::chmod(path.c_str(), 0444);
    // Replacing a file by rename needs permission on the directory, not on the file, so mode 0444
    // alone would not stop a save. An unchanged inode shows that no replacement took place. The
    // test has no branch for root, so the refusal has to hold there too.
    struct stat before {};
    ::stat(path.c_str(), &before);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "2", "Kronodex.ini"));
    EXPECT_FALSE(WritePrivateProfileString("S", "j", "3", "Kronodex.ini"));
    const std::string errors = testing::internal::GetCapturedStderr();
    struct stat after {};
    ::stat(path.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(readFile(path), "[S]\nk=1\n");
    // Two refused writes, for different keys, yield a single line: the message belongs to the
    // file, not to each key.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("read-only"), std::string::npos) << errors;
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 0, "Kronodex.ini"), 1);
}

TEST(ProfileUnreadable, AFileThatCannotBeReadIsNeverReplaced) {
    // mkdtemp overwrites the X's in place, so this has to be a writable array; afterwards it holds
    // the name of the directory made.
    char pattern[] = "/tmp/kronodex-profile-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path root = pattern;
    // mkdtemp creates its directory with mode 0700, which would keep the unprivileged child out
    // before it ever reached the file. The modes set next let it in, so the file's own mode is the
    // only obstacle left.
    std::filesystem::create_directories(root / "kronodex");
    ::chmod(root.c_str(), 0755);
    ::chmod((root / "kronodex").c_str(), 0777);  // the rename itself would be allowed
    writeFile(root / "kronodex" / "Kronodex.ini", "[S]\nk=1\n");
    ::chmod((root / "kronodex" / "Kronodex.ini").c_str(), 0);
    // Root can read a file of mode 0, so the check has to run without root's rights. The
    // environment variable is set in the child and leaves the parent's unchanged.
    const bool refused = inChild(
        [&] {
            ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
            // Reading gives the default 5 as if the file were missing, but writing has to tell the
            // two apart: if unreadable were taken for empty, the save would replace the file with
            // one holding only the new key.
            return GetPrivateProfileInt("S", "k", 5, "Kronodex.ini") == 5 &&
                   !WritePrivateProfileString("S", "k", "2", "Kronodex.ini");
        },
        true);
    ::chmod((root / "kronodex" / "Kronodex.ini").c_str(), 0600);
    // Checked after the mode is back to 0600, since a parent that is not root needs it to read the
    // file below. EXPECT rather than ASSERT lets the test go on to remove its directory.
    EXPECT_TRUE(refused);
    EXPECT_EQ(readFile(root / "kronodex" / "Kronodex.ini"), "[S]\nk=1\n");
    std::filesystem::remove_all(root);
}

TEST_F(ProfileFileTest, LeftoversOfAKilledSaveAreRemoved) {
    const auto dirPath = home.configDir();
    writeFile(dirPath / "Kronodex.ini", "[S]\nk=1\n");
    // A leftover is recognised by a leading dot, the file's name in any case, another dot and six
    // characters, so the first two go. ".Kronodex.ini.keep" has a suffix of four,
    // "Kronodex.ini.Xa1b2c" lacks the leading dot and ".Other.ini.a1B2c3" belongs to another file,
    // so these stay.
    for (const char* name : {".Kronodex.ini.a1B2c3", ".kronodex.INI.zzzzzz", ".Kronodex.ini.keep",
                             "Kronodex.ini.Xa1b2c", ".Other.ini.a1B2c3"}) {
        writeFile(dirPath / name, "partial");
    }
    platform::RemoveProfileLeftovers("Kronodex.ini");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dirPath)) {
        left.push_back(e.path().filename().string());
    }
    // directory_iterator gives names in no fixed order, so they are sorted before the comparison;
    // the expected list is in byte order, where a dot comes before K.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".Kronodex.ini.keep", ".Other.ini.a1B2c3",
                                              "Kronodex.ini", "Kronodex.ini.Xa1b2c"}));
}

}  // namespace
