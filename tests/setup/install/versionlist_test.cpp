// The version list: the formatter's lines, and the list box it fills.

#include <gtest/gtest.h>

#include <map>

#include "platform/simulated/recordingdialoghost.h"
#include "platform/simulated/scriptedmessageboxes.h"
#include "platform/simulated/simulatedfreespace.h"
#include "setup/install/versionconflictdialog.h"
#include "setup/install/versionlist.h"
#include "setup/resources/versionconflictdialog.h"
#include "setup/resources/versionconflictdialogids.h"
#include "setup/verlib/verlib.h"

namespace {

using namespace setup;
using platform::RecordingDialog;

// Each version is packed as two 16-bit halves per word, so these values read 2.1.0.40000 and
// 2.1.0.4. 40000 is above 32767, so a formatter that took the half as signed would print a
// negative number. The file flags stay zero, which yields "No flags".
VS_FIXEDFILEINFO fixedInfo() {
    VS_FIXEDFILEINFO fixed{};
    fixed.dwSignature = 0xFEEF04BD;
    fixed.dwFileVersionMS = (2u << 16) | 1;
    fixed.dwFileVersionLS = (0u << 16) | 40000;
    fixed.dwProductVersionMS = (2u << 16) | 1;
    fixed.dwProductVersionLS = 4;
    fixed.dwFileOS = 0x10001;
    fixed.dwFileType = 1;
    return fixed;
}

// Builds complete facts without any file: a test supplies the strings, and a key it leaves out
// comes back as nullopt, just as a missing entry would.
VersionFacts fullFacts(std::map<std::string, std::string> strings) {
    VersionFacts facts;
    facts.fixed = fixedInfo();
    facts.language = 0x0409;
    facts.codePage = 0x04E4;
    // The map is captured by value because the lambda is returned inside the facts and outlives
    // the parameter.
    facts.string = [strings](const std::string& key) -> std::optional<std::string> {
        const auto found = strings.find(key);
        if (found == strings.end()) {
            return std::nullopt;
        }
        return found->second;
    };
    facts.languageName = [](unsigned language) {
        return language == 0x0409 ? std::string("English (United States)") : std::string("?");
    };
    return facts;
}

TEST(FormatVersionLines, EighteenLinesInTheirOrder) {
    // The key holds language and code page as four hex digits each: 0x0409 and 0x04E4 give
    // 040904e4. The map lookup is case-sensitive, so the formatter must build exactly these
    // lower-case digits.
    const std::string prefix = "\\StringFileInfo\\040904e4\\";
    const VersionLines lines = FormatVersionLines(fullFacts({
        {prefix + "CompanyName", "Kronodex developers"},
        {prefix + "FileDescription", "Internet Tickwise©"},
        {prefix + "FileVersion", "2.1d"},
        {prefix + "ProductName", "Internet Tickwise©"},
        {prefix + "SpecialBuild", ""},
    }));
    // Five lines come from the fixed block, one from the translation and twelve from the strings,
    // which is why both version labels appear twice. The empty SpecialBuild reads "Unknown", the
    // same as a missing string.
    const std::vector<std::string> expected = {
        "File version:\t2.1.0.40000",
        "Product version:\t2.1.0.4",
        "File flags:\tNo flags",
        "Operating sys:\tWindows 3.0 or later under DOS",
        "File type:\tApplication",
        "Language:\tEnglish (United States)",
        "Comments:\tUnknown",
        "Company:\tKronodex developers",
        "Description:\tInternet Tickwise©",
        "File version:\t2.1d",
        "Internal name:\tUnknown",
        "Copyright:\tUnknown",
        "Trademarks:\tUnknown",
        "Original name:\tUnknown",
        "Private build:\tUnknown",
        "Product name:\tInternet Tickwise©",
        "Product version:\tUnknown",
        "Special build:\tUnknown",
    };
    EXPECT_EQ(lines.lines, expected);
    // Every label but the language's sets the tab stop.
    EXPECT_EQ(lines.measuredLabels.size(), 17u);
    EXPECT_EQ(lines.measuredLabels.front(), "File version:");
}

// Each flag name carries its own trailing space, so 0x03 gives "Debug Pre-release ". "No flags" is
// kept for a value of 0: 0x40 is nonzero but has no name here, so its text is empty. A virtual
// device's subtype is printed as a signed number, so 0xFFFFFFF4 becomes -12, while unlisted driver
// subtypes read "Unknown".
TEST(FormatVersionLines, FlagsSystemsAndTypes) {
    const struct {
        std::uint32_t flags, os, type, subtype;
        std::string flagsText, osText, typeText;
    } cases[] = {
        {0x03, 0x40004, 3, 1, "Debug Pre-release ", "Windows-32 under Windows-NT",
         "Device driver (Printer)"},
        {0x40, 0x12345, 3, 11, "", "Unknown", "Device driver (Unknown)"},
        {0x3C, 0x20002, 4, 3, "Patched Private Info Special ", "OS/2-16 PM-16", "Font (TrueType)"},
        {0, 0, 5, 0xFFFFFFF4u, "No flags", "Unknown", "Virtual device (-12)"},
        {0, 0x30003, 6, 0, "No flags", "OS/2-32 PM-32", "Unknown"},
        {0, 0x10000, 7, 0, "No flags", "DOS", "Static-link library"},
    };
    for (const auto& c : cases) {
        // Fresh facts for each row; fullFacts fills in the fixed block, so writing through it
        // below is valid.
        VersionFacts facts = fullFacts({});
        facts.fixed->dwFileFlags = c.flags;
        facts.fixed->dwFileOS = c.os;
        facts.fixed->dwFileType = c.type;
        facts.fixed->dwFileSubtype = c.subtype;
        const auto lines = FormatVersionLines(facts).lines;
        EXPECT_EQ(lines[2], "File flags:\t" + c.flagsText);
        EXPECT_EQ(lines[3], "Operating sys:\t" + c.osText);
        EXPECT_EQ(lines[4], "File type:\t" + c.typeText);
    }
}

TEST(FormatVersionLines, MissingPartsAndLongValues) {
    VersionFacts none = fullFacts({});
    // Without the fixed block a single line replaces all eighteen, even though the language and
    // code page are still set.
    none.fixed.reset();
    EXPECT_EQ(FormatVersionLines(none).lines,
              std::vector<std::string>{"Version information is not available."});

    // Without a whole first translation the language is unknown and no string is read.
    VersionFacts untranslated = fullFacts({{"\\StringFileInfo\\00000000\\Comments", "x"}});
    // The all-zero key above is a trap: a formatter that treated the missing language and code
    // page as 0 would find "x" and print it as the comment.
    untranslated.language.reset();
    untranslated.codePage.reset();
    const auto lines = FormatVersionLines(untranslated).lines;
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[5], "Language:\tUnknown");
    EXPECT_EQ(lines[6], "Comments:\tUnknown");

    const VersionLines cut = FormatVersionLines(
        fullFacts({{"\\StringFileInfo\\040904e4\\Comments", std::string(150, 'c') + "é"}}));
    // The limit covers the whole line, not just the value: "Comments:" and the tab take 10 bytes,
    // which leaves 89 of the 150 letters. The accented letter lies beyond the cut.
    EXPECT_EQ(cut.lines[6].size(), 99u);
    EXPECT_EQ(cut.lines[6], "Comments:\t" + std::string(89, 'c'));
}

// A real file's version information, read through the version library.
VersionEntryPoints realLibrary() {
    // Every entry points at the version library's own function, so the tests below need files with
    // real version information in KX_BIN_DIR.
    VersionEntryPoints library;
    library.VerFindFile = ::VerFindFile;
    library.VerInstallFile = ::VerInstallFile;
    library.GetFileVersionInfoSize = ::GetFileVersionInfoSize;
    library.GetFileVersionInfo = ::GetFileVersionInfo;
    library.VerLanguageName = ::VerLanguageName;
    library.VerQueryValue = ::VerQueryValue;
    return library;
}

// Lets a dialog be built and its controls filled directly, with no behaviour of its own getting in
// the way.
struct Idle : platform::DialogBehaviour {
    void onInit(platform::DialogWindow&) override {}
    void onCommand(platform::DialogWindow&, int, int) override {}
};

TEST(FillVersionList, FillsTheListWithItsTabStopAndExtent) {
    Idle idle;
    RecordingDialog dialog(resources::VersionConflictDialog(), idle);
    const VersionEntryPoints library = realLibrary();
    // This line must be gone after the fill; if the list were merely appended to, the count below
    // would be 19.
    dialog.addItem(resources::kExistingList, "left from before");
    FillVersionList(library, std::string(KX_BIN_DIR) + "/VER.DLL", dialog,
                    resources::kExistingList);
    const auto* list = dialog.control(resources::kExistingList);
    ASSERT_EQ(list->items.size(), 18u);
    // The name comes from the real library here, so it differs from the one that fullFacts makes
    // up.
    EXPECT_EQ(list->items[5], "Language:\tU.S. English");
    // The widest label is "Product version:" (16 characters at 6 pixels each);
    // 4 dialog units are 6 pixels here: 96 × 4 / 6 + 6.
    EXPECT_EQ(list->tabStop, 96 * 4 / 6 + 6);
    EXPECT_EQ(list->horizontalExtent, 2 * 1024);

    // A file without version information empties the list.
    FillVersionList(library, std::string(KX_BIN_DIR) + "/no-such-file", dialog,
                    resources::kExistingList);
    // The list still held eighteen lines, so being empty shows it was cleared. A missing file does
    // not even leave the formatter's "not available" line.
    EXPECT_TRUE(dialog.control(resources::kExistingList)->items.empty());
}

TEST(VersionConflictDialog, TheTwoListsStayOnTheSameLine) {
    platform::RecordingDialogHost dialogs;
    platform::ScriptedMessageBoxes boxes;
    platform::SimulatedFreeSpace space;
    SetupSession session{SetupServices{dialogs, boxes, space}};
    const VersionEntryPoints library = realLibrary();
    session.versionLibrary = &library;
    // Both paths name files with version information, so each list gets eighteen lines and the
    // same index is valid in both.
    const VersionConflict conflict{std::string(KX_BIN_DIR) + "/VER.DLL",
                                   std::string(KX_BIN_DIR) + "/LZExpand.DLL", VIF_SRCOLD};
    VersionConflictDialogBehaviour behaviour(session, conflict);
    // The script is queued first and runs inside runModal below, so its expectations are checked
    // while the dialog is open. The closing click is what ends the dialog.
    dialogs.queueScript("VersionConflictDialog", [](RecordingDialog& d) {
        using namespace resources;
        EXPECT_EQ(d.items(kExistingList).size(), 18u);
        EXPECT_EQ(d.items(kNewList).size(), 18u);
        // Selection is tried in both directions, with 5 and then 9, so the second check cannot
        // pass on what the first left behind. Scrolling is tried from the new list to the existing
        // one.
        d.choose(kExistingList, 5);
        EXPECT_EQ(d.selection(kNewList), 5);
        d.scroll(kNewList, 3);
        EXPECT_EQ(d.topIndex(kExistingList), 3);
        d.choose(kNewList, 9);
        EXPECT_EQ(d.selection(kExistingList), 9);
        d.click(kKeepExistingButton);
    });
    // The modal result is the identifier of the button that ended the dialog.
    EXPECT_EQ(dialogs.runModal(VersionConflictDialogTemplate(), behaviour),
              resources::kKeepExistingButton);
}

}  // namespace
