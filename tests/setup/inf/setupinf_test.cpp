/*
 * Checks how the text of a SETUP.INF turns into values in a SetupInf store and how the lookups
 * read them back. Line-level tests hand a few lines to parse(), which joins them for
 * ParseSetupInf, while LoadSetupInf is used where the file itself matters: its absence, its kind
 * or its size. The parameterised groups place one line between a section header and [End], so the
 * result depends on that line alone. Entries refer to each other by number or file name, and these
 * references are followed by the lookups after parsing, not by the parser. Paths of PM items also
 * need SetFileInstalledDir to be called first.
 */
#include "setup/inf/setupinf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/inf/textroutines.h"
#include "tests/setup/support/fifo.h"
#include "tests/support/tempdir.h"

using namespace setup;

namespace {

// Ends each line with CR LF, the last one included. Tests that need another ending, a NUL or a
// missing final break build their text by hand and call ParseSetupInf directly.
std::string crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

// A complete description that several tests share, so the counts and indexes they expect depend on
// it. The unknown header [Bogus] stands behind [End] on purpose: if the parser read on, the whole
// description would be refused. The blanks around DEMO.GRP show that both halves of DefPMGroup are
// trimmed.
const std::vector<std::string> kExample = {
    "; example",
    "[App]",
    "AppName=Demo Application",
    "DefDir=C:\\DEMO",
    "SpaceNeeded=1500K",
    "DefPMGroup= DEMO.GRP , Demo Group",
    "ShowSubDirCreateStats=yes",
    "[Disks]",
    "1=Demo Disk 1",
    "[SrcDirs]",
    "1=.",
    "[DstDirs]",
    "1=.",
    "2=HELP",
    "[Files]",
    "Main program, 1 - 1: DEMO.EX_, 1: DEMO.EXE, N",
    "Help file, 1 - 1: DEMO.HL_, 2: DEMO.HLP, y",
    "[PM Info]",
    "DEMO.EXE, Demo, 2",
    "[End]",
    "[Bogus]",
};

// Parses `lines` (CR LF joined) into a fresh store.
InfResult parse(const std::vector<std::string>& lines, SetupInf& inf) {
    return ParseSetupInf(crlf(lines), inf);
}

}  // namespace

TEST(SetupInf, ExampleLoadsFromFileWithEveryValue) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.path() / "SETUP.INF", crlf(kExample));
    SetupInf inf;
    ASSERT_EQ(LoadSetupInf((dir.path() / "SETUP.INF").string(), inf), InfLoaded);

    EXPECT_EQ(inf.GetAppName(), "Demo Application");
    EXPECT_EQ(inf.GetDefDir(), "C:\\DEMO");
    // The number ends at the first character that is not a digit, so the K of 1500K is dropped and
    // does not scale the value.
    EXPECT_EQ(inf.GetSpaceNeeded(), 1500);
    std::string groupFile, groupName;
    inf.GetDefPMGroup(groupFile, groupName);
    EXPECT_EQ(groupFile, "DEMO.GRP");
    EXPECT_EQ(groupName, "Demo Group");
    EXPECT_TRUE(inf.GetShowSubDirCreateStats());
    EXPECT_EQ(inf.GetDiskCount(), 1u);
    EXPECT_EQ(inf.GetSrcDirCount(), 1u);
    EXPECT_EQ(inf.GetDstDirCount(), 2u);
    EXPECT_EQ(inf.GetFileCount(), 2u);
    EXPECT_EQ(inf.GetPmInfoCount(), 1u);
    // GetDstDir takes a position counted from 0, not the number written in the line: "2=HELP" is
    // the second entry and is found at 1. A position past the last entry gives an empty text.
    EXPECT_EQ(inf.GetDstDir(0), ".");
    EXPECT_EQ(inf.GetDstDir(1), "HELP");
    EXPECT_EQ(inf.GetDstDir(2), "");
    EXPECT_EQ(inf.parseState(), InfSection::End);

    const FileEntry* main = inf.file(0);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->displayName, "Main program");
    EXPECT_EQ(main->diskNumber, 1);
    EXPECT_EQ(main->srcDirNumber, 1);
    EXPECT_EQ(main->srcFile, "DEMO.EX_");
    EXPECT_EQ(main->dstDirNumber, 1);
    EXPECT_EQ(main->dstFile, "DEMO.EXE");
    EXPECT_FALSE(main->shared);
    EXPECT_EQ(main->installedDir, "");
    EXPECT_TRUE(inf.file(1)->shared);

    // GetFileEntry replaces the numbers of the line with the texts they stand for: disk 1 becomes
    // "Demo Disk 1", source directory 1 becomes "." and target directory 2 becomes "HELP". The
    // plain file() above returns the numbers themselves.
    const auto help = inf.GetFileEntry(1);
    ASSERT_TRUE(help.has_value());
    EXPECT_EQ(help->diskDescription, "Demo Disk 1");
    EXPECT_EQ(help->displayName, "Help file");
    EXPECT_EQ(help->srcDirPath, ".");
    EXPECT_EQ(help->srcFile, "DEMO.HL_");
    EXPECT_EQ(help->dstDirPath, "HELP");
    EXPECT_EQ(help->dstFile, "DEMO.HLP");
    EXPECT_TRUE(help->shared);
    EXPECT_FALSE(inf.GetFileEntry(2).has_value());

    const PmInfoEntry* item = inf.pmItem(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->fileName, "DEMO.EXE");
    // The item text is all that follows the first comma, so the number after the second comma
    // stays in the text and is also read into itemNumber.
    EXPECT_EQ(item->itemText, "Demo, 2");
    EXPECT_EQ(item->itemNumber, 2);
}

TEST(SetupInf, MissingFileIsNotFoundAndLeavesStoreEmpty) {
    SetupInf inf;
    EXPECT_EQ(LoadSetupInf("/nonexistent/SETUP.INF", inf), InfNotFound);
    EXPECT_EQ(inf.GetFileCount(), 0u);
    EXPECT_EQ(inf.GetAppName(), "");
    // Only a regular file is read: a directory, a device or a FIFO (which would
    // hang the installer in open) in its place is no SETUP.INF.
    testsupport::TempDir dir;
    EXPECT_EQ(LoadSetupInf(dir.path().string(), inf), InfNotFound);
    EXPECT_EQ(LoadSetupInf("/dev/zero", inf), InfNotFound);
    // Starts with the opposite of the expected result, so that the InfNotFound checked below can
    // only come from the call inside the lambda.
    InfResult fromFifo = InfLoaded;
    EXPECT_TRUE(setuptest::returnsWithoutBlocking(dir.path() / "SETUP.INF", [&] {
        fromFifo = LoadSetupInf((dir.path() / "SETUP.INF").string(), inf);
    })) << "hangs on a FIFO";
    EXPECT_EQ(fromFifo, InfNotFound);
}

TEST(SetupInf, OnlyFirst20480BytesAreRead) {
    // "[End]" beyond the limit is never seen: the description is incomplete.
    testsupport::TempDir dir;
    std::string text = crlf({"[App]"});
    while (text.size() < 20480) {
        text += crlf({"; padding comment line"});
    }
    text += crlf({"[End]"});
    testsupport::writeFile(dir.path() / "SETUP.INF", text);
    SetupInf inf;
    EXPECT_EQ(LoadSetupInf((dir.path() / "SETUP.INF").string(), inf), InfBadFormat);
}

// No section is mandatory: [End] alone is a valid description, and each value keeps its default.
TEST(SetupInf, OnlyEndLineLoadsEmpty) {
    SetupInf inf;
    ASSERT_EQ(parse({"[End]"}, inf), InfLoaded);
    EXPECT_EQ(inf.GetAppName(), "");
    EXPECT_EQ(inf.GetDefDir(), "");
    EXPECT_EQ(inf.GetSpaceNeeded(), 0);
    EXPECT_FALSE(inf.GetShowSubDirCreateStats());
    // The counts are unsigned, so their sum is 0 only if all five tables are empty.
    EXPECT_EQ(inf.GetDiskCount() + inf.GetSrcDirCount() + inf.GetDstDirCount() +
                  inf.GetFileCount() + inf.GetPmInfoCount(),
              0u);
}

struct HeaderCase {
    const char* header;
    InfResult result;
};

class SetupInfHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(SetupInfHeader, MatchesWithoutRegardToCaseOnly) {
    SetupInf inf;
    EXPECT_EQ(parse({GetParam().header, "[End]"}, inf), GetParam().result) << GetParam().header;
}

// Blanks around the brackets are dropped, but those inside count: "[PM  Info]" with two blanks and
// "[ App]" are unknown headers. Nothing may follow the closing bracket, not even a comment, and a
// lone "[" is already taken for a header and refused.
INSTANTIATE_TEST_SUITE_P(
    Headers, SetupInfHeader,
    testing::Values(HeaderCase{"[app]", InfLoaded}, HeaderCase{"[FILES]", InfLoaded},
                    HeaderCase{"[pm info]", InfLoaded}, HeaderCase{"  [Disks]\t", InfLoaded},
                    HeaderCase{"[PM  Info]", InfBadFormat}, HeaderCase{"[ App]", InfBadFormat},
                    HeaderCase{"[App] ; note", InfBadFormat}, HeaderCase{"[", InfBadFormat},
                    HeaderCase{"[Bogus]", InfBadFormat}));

// Parsing stops at the unknown header and does not roll back. The store keeps "Kept", and the
// valid [App] section further down is not reached, so a caller that gets InfBadFormat may hold a
// partly filled store.
TEST(SetupInf, UnknownHeaderKeepsWhatWasReadBefore) {
    SetupInf inf;
    EXPECT_EQ(parse({"[App]", "AppName=Kept", "[Bogus]", "[App]", "AppName=Lost", "[End]"}, inf),
              InfBadFormat);
    EXPECT_EQ(inf.GetAppName(), "Kept");
}

TEST(SetupInf, NothingBehindEndIsRead) {
    SetupInf inf;
    EXPECT_EQ(parse({"[App]", "AppName=A", "[End]", "[App]", "AppName=B"}, inf), InfLoaded);
    EXPECT_EQ(inf.GetAppName(), "A");
}

// The texts are std::string because some rows build them at run time, such as a run of 45
// characters. The result defaults to InfLoaded, so only the row that is refused has to name one.
struct AppCase {
    std::string line;
    std::string appName;
    std::string defDir;
    int spaceNeeded;
    bool showStats;
    InfResult result = InfLoaded;
};

class SetupInfApp : public testing::TestWithParam<AppCase> {};

TEST_P(SetupInfApp, KeyLineGivesValues) {
    const AppCase& c = GetParam();
    SetupInf inf;
    // The values are compared after a refusal too: a DefDir that is too long must leave the
    // directory empty and not store a shortened path.
    ASSERT_EQ(parse({"[App]", c.line, "[End]"}, inf), c.result) << c.line;
    EXPECT_EQ(inf.GetAppName(), c.appName) << c.line;
    EXPECT_EQ(inf.GetDefDir(), c.defDir) << c.line;
    EXPECT_EQ(inf.GetSpaceNeeded(), c.spaceNeeded) << c.line;
    EXPECT_EQ(inf.GetShowSubDirCreateStats(), c.showStats) << c.line;
}

// The key must touch the equals sign, and a key that is not recognised is skipped without an
// error. Only the first "=" separates, so "A=B" survives as a value. An overlong AppName is cut to
// 39 characters, whereas a DefDir of 66 characters, the slash and 65 letters, is refused.
// SpaceNeeded does not skip a leading blank and wraps at 65536, so 70000 gives 70000 - 65536 =
// 4464. Only the yes texts, in either case, switch the statistics on; "1" does not.
INSTANTIATE_TEST_SUITE_P(
    AppKeys, SetupInfApp,
    testing::Values(AppCase{"appname=Lower Key", "Lower Key", "", 0, false},
                    AppCase{"AppName =Blank Before Equals", "", "", 0, false},
                    AppCase{"AppName= Leading blank kept", " Leading blank kept", "", 0, false},
                    AppCase{"AppName=Trailing blanks go   ", "Trailing blanks go", "", 0, false},
                    AppCase{"AppName=A=B", "A=B", "", 0, false},
                    AppCase{"AppName=" + std::string(45, 'x'), std::string(39, 'x'), "", 0, false},
                    AppCase{"Unknown=1", "", "", 0, false}, AppCase{"AppName", "", "", 0, false},
                    AppCase{"DefDir=/opt/demo", "", "/opt/demo", 0, false},
                    AppCase{"DefDir=/" + std::string(65, 'd'), "", "", 0, false, InfBadFormat},
                    AppCase{"SpaceNeeded=1500K", "", "", 1500, false},
                    AppCase{"SpaceNeeded= 1500", "", "", 0, false},
                    AppCase{"SpaceNeeded=70000", "", "", 4464, false},
                    AppCase{"SpaceNeeded=65535", "", "", 65535, false},
                    AppCase{"SpaceNeeded=-5", "", "", 0, false},
                    AppCase{"ShowSubDirCreateStats=Y", "", "", 0, true},
                    AppCase{"ShowSubDirCreateStats=yes", "", "", 0, true},
                    AppCase{"ShowSubDirCreateStats=No", "", "", 0, false},
                    AppCase{"ShowSubDirCreateStats=1", "", "", 0, false},
                    AppCase{"ShowSubDirCreateStats=", "", "", 0, false}));

// A section may be opened again later in the text. Its keys then overwrite the earlier values,
// unlike numbered entries, where the first one wins the lookup.
TEST(SetupInf, AppKeyGivenTwiceKeepsLastValue) {
    SetupInf inf;
    ASSERT_EQ(
        parse({"[App]", "AppName=First", "[Disks]", "1=D", "[App]", "AppName=Second", "[End]"},
              inf),
        InfLoaded);
    EXPECT_EQ(inf.GetAppName(), "Second");
}

struct GroupCase {
    std::string line;
    std::string groupFile;
    std::string groupName;
    InfResult result;
};

class SetupInfGroup : public testing::TestWithParam<GroupCase> {};

TEST_P(SetupInfGroup, ValueIsCutAtFirstComma) {
    const GroupCase& c = GetParam();
    SetupInf inf;
    ASSERT_EQ(parse({"[App]", c.line, "[End]"}, inf), c.result) << c.line;
    std::string groupFile, groupName;
    inf.GetDefPMGroup(groupFile, groupName);
    EXPECT_EQ(groupFile, c.groupFile);
    EXPECT_EQ(groupName, c.groupName);
}

// The two halves treat excess length differently: a title of 35 characters is cut to 29, but a
// group file name of 15 characters makes the line invalid. A value without a comma is refused as
// well. In both refusals neither half is stored. Commas behind the first belong to the title.
INSTANTIATE_TEST_SUITE_P(Groups, SetupInfGroup,
                         testing::Values(GroupCase{"DefPMGroup= DEMO.GRP , Demo Group", "DEMO.GRP",
                                                   "Demo Group", InfLoaded},
                                         GroupCase{"DefPMGroup=A.GRP,Name, with comma", "A.GRP",
                                                   "Name, with comma", InfLoaded},
                                         GroupCase{"DefPMGroup=A.GRP," + std::string(35, 'n'),
                                                   "A.GRP", std::string(29, 'n'), InfLoaded},
                                         GroupCase{"DefPMGroup=NOCOMMA.GRP", "", "", InfBadFormat},
                                         GroupCase{"DefPMGroup=TOOLONGNAME.GRP,Name", "", "",
                                                   InfBadFormat}));

// Reading stops at the first character that is not a digit, and a text that does not start with a
// digit gives 0, which also covers signs and leading blanks. The result wraps at 65536: 99999999 -
// 1525 * 65536 = 57599.
TEST(SetupInfNumber, ReadsDigitsModulo65536) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"0", 0},     {"1500K", 1500},     {"", 0},
        {"K12", 0},   {" 12", 0},          {"65535", 65535},
        {"65536", 0}, {"70000", 4464},     {"12 34", 12},
        {"+7", 0},    {"99999999", 57599},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(ParseNumber(text), value) << '"' << text << '"';
    }
}

// The text is shifted within its own buffer and the same pointer is returned, so the argument must
// be a writable array and not a string literal. A text of blanks becomes empty, and a null pointer
// is handed back as it is.
TEST(SetupInfTrim, TrimBlanksMovesTextToStartInPlace) {
    char text[] = " \t demo \t ";
    char* result = TrimBlanks(text);
    EXPECT_EQ(result, text);
    EXPECT_STREQ(text, "demo");
    char blanks[] = " \t ";
    EXPECT_STREQ(TrimBlanks(blanks), "");
    EXPECT_EQ(TrimBlanks(static_cast<char*>(nullptr)), nullptr);
}

// FindDisk searches by the number written in the line and returns the first match, or null if
// there is none. A blank before the equals sign is accepted here, unlike in the keys of [App], and
// the blank behind it stays in the description.
TEST(SetupInf, DuplicateDiskNumbersFindTheFirst) {
    SetupInf inf;
    ASSERT_EQ(parse({"[Disks]", "1=First", "1=Second", "2 = Two", "[End]"}, inf), InfLoaded);
    ASSERT_NE(inf.FindDisk(1), nullptr);
    EXPECT_EQ(inf.FindDisk(1)->description, "First");
    EXPECT_EQ(inf.FindDisk(2)->description, " Two");
    EXPECT_EQ(inf.FindDisk(3), nullptr);
}

// The parser does not check that the disk and directory numbers of a file exist. A missing one
// shows up only as an empty text in the resolved entry, which is still returned.
TEST(SetupInf, FileNamingNoEntryResolvesToEmptyTexts) {
    SetupInf inf;
    ASSERT_EQ(parse({"[Files]", "Orphan, 9 - 8: A.EX_, 7: A.EXE, N", "[End]"}, inf), InfLoaded);
    const auto entry = inf.GetFileEntry(0);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->diskDescription, "");
    EXPECT_EQ(entry->srcDirPath, "");
    EXPECT_EQ(entry->dstDirPath, "");
    EXPECT_EQ(entry->srcFile, "A.EX_");
}

// The members behind the result have defaults, so a row for a refused line consists of just the
// line and InfBadFormat.
struct FileCase {
    const char* line;
    InfResult result;
    std::string displayName = "";
    int disk = 0, srcDir = 0;
    std::string srcFile = "";
    int dstDir = 0;
    std::string dstFile = "";
    bool shared = false;
};

class SetupInfFiles : public testing::TestWithParam<FileCase> {};

TEST_P(SetupInfFiles, LineIsTakenApartInSteps) {
    const FileCase& c = GetParam();
    SetupInf inf;
    ASSERT_EQ(parse({"[Files]", c.line, "[End]"}, inf), c.result) << c.line;
    if (c.result != InfLoaded) {
        // A refused line must not leave a half-filled entry behind, even when the fault lies in
        // its last field.
        EXPECT_EQ(inf.GetFileCount(), 0u);
        return;
    }
    const FileEntry* e = inf.file(0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->displayName, c.displayName);
    EXPECT_EQ(e->diskNumber, c.disk);
    EXPECT_EQ(e->srcDirNumber, c.srcDir);
    EXPECT_EQ(e->srcFile, c.srcFile);
    EXPECT_EQ(e->dstDirNumber, c.dstDir);
    EXPECT_EQ(e->dstFile, c.dstFile);
    EXPECT_EQ(e->shared, c.shared);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SetupInfFiles,
    testing::Values(FileCase{"Main program, 1 - 1: DEMO.EX_, 1: DEMO.EXE, N", InfLoaded,
                             "Main program", 1, 1, "DEMO.EX_", 1, "DEMO.EXE", false},
                    FileCase{"Help file, 1 - 1: DEMO.HL_, 2: DEMO.HLP, y", InfLoaded, "Help file",
                             1, 1, "DEMO.HL_", 2, "DEMO.HLP", true},
                    FileCase{"Tight,2-3:A.EX_,4:A.EXE,Yes", InfLoaded, "Tight", 2, 3, "A.EX_", 4,
                             "A.EXE", true},
                    FileCase{"Blank before comma , 1 - 1: A.EX_ , 1: A.EXE , n", InfLoaded,
                             "Blank before comma ", 1, 1, "A.EX_ ", 1, "A.EXE ", false},
                    FileCase{"Long display name that goes on and on, 1 - 1: A, 1: A, N", InfLoaded,
                             "Long display name that goes o", 1, 1, "A", 1, "A", false},
                    FileCase{"No flag, 1 - 1: A, 1: A,", InfLoaded, "No flag", 1, 1, "A", 1, "A",
                             false},
                    FileCase{"No comma at all", InfBadFormat},
                    FileCase{"No hyphen, 1 1: A, 1: A, N", InfBadFormat},
                    FileCase{"No colon, 1 - 1 A, 1: A, N", InfBadFormat},
                    FileCase{"No comma after source, 1 - 1: A 1: A, N", InfBadFormat},
                    FileCase{"No second colon, 1 - 1: A, 1 A, N", InfBadFormat},
                    FileCase{"No flag comma, 1 - 1: A, 1: A N", InfBadFormat},
                    FileCase{"Empty source, 1 - 1: , 1: A, N", InfBadFormat},
                    FileCase{"Long source, 1 - 1: ABCDEFGHIJ.EXE, 1: A, N", InfBadFormat},
                    FileCase{"Long target, 1 - 1: A, 1: ABCDEFGHIJ.EXE, N", InfBadFormat}));

struct PmCase {
    const char* line;
    InfResult result;
    std::string fileName = "";
    std::string itemText = "";
    int itemNumber = 0;
};

class SetupInfPmInfo : public testing::TestWithParam<PmCase> {};

TEST_P(SetupInfPmInfo, LineGivesFileTextAndNumber) {
    const PmCase& c = GetParam();
    SetupInf inf;
    ASSERT_EQ(parse({"[PM Info]", c.line, "[End]"}, inf), c.result) << c.line;
    if (c.result != InfLoaded) {
        return;
    }
    const PmInfoEntry* item = inf.pmItem(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->fileName, c.fileName);
    EXPECT_EQ(item->itemText, c.itemText);
    EXPECT_EQ(item->itemNumber, c.itemNumber);
}

// The number is read behind the second comma, past leading blanks and up to the next character
// that is no digit: "Demo,  7 , 9" gives 7. Without a second comma it is 0. Overlong fields are
// refused and not cut, here a file name of 15 characters and an item text of 50.
INSTANTIATE_TEST_SUITE_P(
    PmInfo, SetupInfPmInfo,
    testing::Values(PmCase{"DEMO.EXE, Demo, 2", InfLoaded, "DEMO.EXE", "Demo, 2", 2},
                    PmCase{"DEMO.EXE, Demo", InfLoaded, "DEMO.EXE", "Demo", 0},
                    PmCase{"DEMO.EXE,Demo,  7 , 9", InfLoaded, "DEMO.EXE", "Demo,  7 , 9", 7},
                    PmCase{"DEMO.EXE ,Demo", InfLoaded, "DEMO.EXE ", "Demo", 0},
                    PmCase{"DEMO.EXE Demo", InfBadFormat},
                    PmCase{"FILENAMETOOLONG, Demo", InfBadFormat},
                    PmCase{"A.EXE, Item text far too long for the item field of fifty",
                           InfBadFormat}));

TEST(SetupInf, LimitsOfLinesValuesAndTables) {
    // A comment may be of any length; any other line holds at most 99 characters.
    SetupInf longComment;
    EXPECT_EQ(parse({";" + std::string(200, 'c'), "[End]"}, longComment), InfLoaded);
    // "1=" and 97 characters make exactly 99, the longest line allowed; one more is refused below.
    // The description itself is cut to 49 characters without an error.
    SetupInf exactLine;
    EXPECT_EQ(parse({"[Disks]", "1=" + std::string(97, 'x'), "[End]"}, exactLine), InfLoaded);
    EXPECT_EQ(exactLine.FindDisk(1)->description, std::string(49, 'x'));
    SetupInf longLine;
    EXPECT_EQ(parse({"[Disks]", "1=" + std::string(98, 'x'), "[End]"}, longLine), InfBadFormat);

    // The line has only 82 characters, so the refusal comes from the limit of the path, which is
    // never shortened because a cut path would name another directory.
    SetupInf longPath;
    EXPECT_EQ(parse({"[DstDirs]", "1=" + std::string(80, 'p'), "[End]"}, longPath), InfBadFormat);
    SetupInf noEquals;
    EXPECT_EQ(parse({"[SrcDirs]", "1 DISK1", "[End]"}, noEquals), InfBadFormat);

    std::vector<std::string> disks = {"[Disks]"};
    for (int i = 1; i <= 15; ++i) {
        disks.push_back(std::to_string(i) + "=Disk");
    }
    disks.push_back("[End]");
    SetupInf full;
    EXPECT_EQ(parse(disks, full), InfLoaded);
    // Inserted before the final [End] so that the line is still inside [Disks]. The entry that
    // does not fit is refused, and the 15 before it stay in the store.
    disks.insert(disks.end() - 1, "16=One too many");
    SetupInf overfull;
    EXPECT_EQ(parse(disks, overfull), InfBadFormat);
    EXPECT_EQ(overfull.GetDiskCount(), 15u);
}

// Covers an empty text, text that stops after a full line, within a line or between CR and LF, and
// an [End] without its closing bracket. Reaching the end of the text is not enough to succeed.
TEST(SetupInf, TextEndingWithoutEndIsBadFormat) {
    for (const std::string& text :
         {std::string(), std::string("[App]\r\nAppName=A\r\n"), std::string("[App]\r\nAppName=A"),
          std::string("[App]\r"), std::string("[End")}) {
        SetupInf inf;
        EXPECT_EQ(ParseSetupInf(text, inf), InfBadFormat) << text;
    }
}

TEST(SetupInf, LineBreaksAreCrAndTheByteBehindIt) {
    SetupInf endWithoutBreak;
    EXPECT_EQ(ParseSetupInf("[App]\r\nAppName=A\r\n[End]", endWithoutBreak), InfLoaded);
    // The byte behind a CR is skipped whatever it is.
    SetupInf oddByte;
    EXPECT_EQ(ParseSetupInf("[App]\rXAppName=B\r\n[End]\r\n", oddByte), InfLoaded);
    // The name has to be checked as well as the result: if the X were kept, "XAppName" would be an
    // unknown key, which is skipped without an error, and the text would still load.
    EXPECT_EQ(oddByte.GetAppName(), "B");
    // A bare LF is not a line end: the whole text is one (invalid) header line.
    SetupInf lfOnly;
    EXPECT_EQ(ParseSetupInf("[App]\nAppName=C\n[End]\n", lfOnly), InfBadFormat);
    // The text ends at a NUL.
    SetupInf nul;
    // The length is given because a string built from the literal alone would stop at the NUL, and
    // the parser would not get to see what lies behind it.
    EXPECT_EQ(ParseSetupInf(std::string("[App]\r\n\0[End]\r\n", 14), nul), InfBadFormat);
}

TEST(SetupInf, LinesBeforeFirstHeaderAndCommentsAreIgnored) {
    SetupInf inf;
    ASSERT_EQ(parse({"AppName=Ignored", "", "  ; note", "[App]", "   ", ";AppName=No",
                     "AppName=Yes", "[End]"},
                    inf),
              InfLoaded);
    EXPECT_EQ(inf.GetAppName(), "Yes");
}

TEST(SetupInf, CommentLinesInsideEverySectionAreIgnored) {
    // Each comment looks like an entry of its section.
    const std::vector<std::pair<std::string, std::string>> comments = {
        {"[App]", ";AppName=Comment"},
        {"[Disks]", "; 9=Comment disk"},
        {"[SrcDirs]", "\t;9=comment"},
        {"[DstDirs]", ";3=COMMENT"},
        {"[Files]", "  ;Comment, 1 - 1: C.EX_, 1: C.EXE, N"},
        {"[PM Info]", ";C.EXE, Comment, 3"},
    };
    // Puts each comment directly behind its section header, where the parser is already in that
    // section. Without the semicolon each would be a valid line there, so reading one by mistake
    // would change a count or, in [App], be hard to see.
    std::vector<std::string> lines;
    for (const std::string& line : kExample) {
        lines.push_back(line);
        for (const auto& [header, comment] : comments) {
            if (line == header) {
                lines.push_back(comment);
            }
        }
    }
    // Makes sure that each of the six comments found its header. With a misspelled header nothing
    // would be inserted and the checks below would pass without testing anything.
    ASSERT_EQ(lines.size(), kExample.size() + comments.size());
    SetupInf inf;
    ASSERT_EQ(parse(lines, inf), InfLoaded);
    EXPECT_EQ(inf.GetAppName(), "Demo Application");
    EXPECT_EQ(inf.GetDiskCount(), 1u);
    EXPECT_EQ(inf.GetSrcDirCount(), 1u);
    EXPECT_EQ(inf.GetDstDirCount(), 2u);
    EXPECT_EQ(inf.GetFileCount(), 2u);
    EXPECT_EQ(inf.GetPmInfoCount(), 1u);
    EXPECT_EQ(inf.FindDisk(9), nullptr);
}

TEST(SetupInf, PmItemPathNeedsAnInstalledFile) {
    SetupInf inf;
    ASSERT_EQ(parse(kExample, inf), InfLoaded);
    std::string text, path;
    // GetPmItem fills in the text even when it fails for lack of an installed directory, so
    // callers must go by the return value and not by the text.
    EXPECT_EQ(inf.GetPmItem(0, text, path), -1);  // not installed (skipped)
    EXPECT_EQ(text, "Demo, 2");

    // A directory that already ends in a backslash or a slash gets no second separator, and one
    // without either gets a slash. All three forms set in this test thus lead to a single
    // separator before the file name.
    ASSERT_TRUE(inf.SetFileInstalledDir(0, "C:\\DEMO\\"));
    EXPECT_EQ(inf.GetPmItem(0, text, path), 2);
    EXPECT_EQ(path, "C:\\DEMO\\DEMO.EXE");

    ASSERT_TRUE(inf.SetFileInstalledDir(0, "/home/user/demo"));
    EXPECT_EQ(inf.GetPmItem(0, text, path), 2);
    EXPECT_EQ(path, "/home/user/demo/DEMO.EXE");
    ASSERT_TRUE(inf.SetFileInstalledDir(0, "/home/user/demo/"));
    EXPECT_EQ(inf.GetPmItem(0, text, path), 2);
    EXPECT_EQ(path, "/home/user/demo/DEMO.EXE");

    EXPECT_EQ(inf.GetPmItem(1, text, path), -1);
    // A directory of 80 characters is refused as a whole and the one set before stays in force. An
    // index past the last file is refused too: the sample has two files, so 2 is out of range.
    EXPECT_FALSE(inf.SetFileInstalledDir(0, std::string(80, 'd')));
    EXPECT_EQ(inf.file(0)->installedDir, "/home/user/demo/");
    EXPECT_FALSE(inf.SetFileInstalledDir(2, "/x"));
}

TEST(SetupInf, PmItemMatchesFileNameWithoutCaseAndTakesTheInstalledSpelling) {
    SetupInf inf;
    ASSERT_EQ(parse({"[Files]", "Main, 1 - 1: A.EX_, 1: DEMO.EXE, N", "[PM Info]",
                     "demo.exe, Demo, 65535", "UNKNOWN.EXE, Other", "[End]"},
                    inf),
              InfLoaded);
    ASSERT_TRUE(inf.SetFileInstalledDir(0, "/opt/demo"));
    std::string text, path;
    // The highest item number stays distinct from the failure value.
    EXPECT_EQ(inf.GetPmItem(0, text, path), 65535);
    // The path names the file as it was installed, which a case-sensitive
    // file system needs.
    EXPECT_EQ(path, "/opt/demo/DEMO.EXE");
    // This item is well formed but names no entry of [Files], so there is no installed file to
    // point to.
    EXPECT_EQ(inf.GetPmItem(1, text, path), -1);
}

TEST(SetupInf, ClearReturnsToEmptyStore) {
    SetupInf inf;
    ASSERT_EQ(parse(kExample, inf), InfLoaded);
    inf.Clear();
    EXPECT_EQ(inf.GetFileCount(), 0u);
    EXPECT_EQ(inf.GetAppName(), "");
    // The parse state is reset together with the values, so a cleared store no longer claims to be
    // at [End].
    EXPECT_EQ(inf.parseState(), InfSection::None);
}

namespace {

// Each refused description says on which line and why, in words a user can act on.
TEST(SetupInf, ARefusalNamesTheLineAndTheReason) {
    std::vector<std::string> files = {"[Files]"};
    for (int i = 0; i < 251; ++i) {
        files.push_back("F, 1 - 1: F" + std::to_string(i) + ", 1: F" + std::to_string(i) + ", N");
    }
    files.push_back("[End]");
    const struct {
        std::string text;
        std::size_t line;
        std::string why;
    } cases[] = {
        {crlf(files), 252, "[Files] holds more than 250 entries"},
        {crlf({"[Disks]", "1=" + std::string(98, 'x'), "[End]"}), 2,
         "the line is longer than 99 characters"},
        {"[App]\nAppName=C\n[End]\n", 1,
         "the header [App]\\x0aAppName=C\\x0a[End]\\x0a is none of"},
        {"[App]\n" + std::string(100, ';') + "\n", 1,
         "the line is longer than 99 characters (lines end in CR LF; this file's lines end in LF "
         "alone)"},
        {crlf({"[App]", "AppName=A"}), 2, "the text ends without an [End] line"},
        {std::string("[App]\r\n\0[End]\r\n", 14), 2,
         "a NUL byte ends the text here, before its [End] line"},
        {std::string("[App]\r\nAppName=A\0B\r\n[End]\r\n", 24), 2,
         "a NUL byte ends the text here, before its [End] line"},
        {crlf({"; comment", "[App]", "[ App]", "[End]"}), 3,
         "the header [ App] is none of [App], [Disks], [SrcDirs], [DstDirs], [Files], [PM Info], "
         "[End]"},
        {crlf({"[SrcDirs]", "1 DISK1", "[End]"}), 2,
         "not an entry of [SrcDirs], which holds \"number=path\" with a path of at most 79 "
         "characters"},
        {crlf({"[Files]", "A, 1 - 1: A.TXT", "[End]"}), 2, "not an entry of [Files], which holds"},
        {crlf({"[PM Info]", "NOCOMMA", "[End]"}), 2, "not an entry of [PM Info], which holds"},
        {crlf({"[App]", "DefPMGroup=NOCOMMA", "[End]"}), 2,
         "DefPMGroup needs a group file, a comma and the group's title"},
        {crlf({"[App]", "DefDir=" + std::string(66, 'd'), "[End]"}), 2,
         "DefDir is longer than 65 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        SetupInf inf;
        InfProblem problem;
        EXPECT_EQ(ParseSetupInf(c.text, inf, &problem), InfBadFormat);
        EXPECT_EQ(problem.line, c.line);
        // Only the beginning is compared, which lets a row leave out the tail of a long message,
        // such as the list of known headers or the description of the entry format.
        EXPECT_EQ(problem.why.substr(0, c.why.size()), c.why);
    }
    // A file that cannot be opened, and one whose [End] lies beyond what is read.
    testsupport::TempDir dir;
    SetupInf inf;
    InfProblem problem;
    EXPECT_EQ(LoadSetupInf((dir.path() / "SETUP.INF").string(), inf, &problem), InfNotFound);
    EXPECT_EQ(problem.line, 0u);
    EXPECT_EQ(problem.why, "cannot open it: No such file or directory");
    EXPECT_EQ(LoadSetupInf(dir.path().string(), inf, &problem), InfNotFound);
    EXPECT_EQ(problem.why, "cannot open it: Is a directory");
    std::string text = crlf({"[App]"});
    while (text.size() < 20480) {
        text += crlf({"; padding comment line"});
    }
    testsupport::writeFile(dir.path() / "SETUP.INF", text + crlf({"[End]"}));
    EXPECT_EQ(LoadSetupInf((dir.path() / "SETUP.INF").string(), inf, &problem), InfBadFormat);
    // The remark about the read limit is added only when loading from a file. It tells the user
    // why an [End] that is plainly in the file was not found.
    EXPECT_EQ(problem.why,
              "the text ends without an [End] line (only its first 20480 bytes are read)");
}

}  // namespace
