// The log viewer on the simulated faces, with the real engine beside it and the
// log as a real file in the test's working directory.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "meter/engine/sessionlog.h"
#include "meter/resources/editmenuids.h"
#include "meter/resources/logreaddialogids.h"
#include "meter/views/logfile.h"
#include "meter/views/logreaddialog.h"
#include "tests/meter/engine/meterfixture.h"

namespace {

using namespace meter::resources::logread;
namespace menu = meter::resources::editmenu;
using platform::RecordingDialog;

// 37 bytes, ending in CR CR LF. The viewer has to show and save that odd line end unchanged, so
// the tests compare whole strings rather than lines.
constexpr const char* kLogOn = "LOGON  -> Sun Dec 03 19:59:12 1995\r\r\n";
constexpr const char* kSaveQuestion = "Log data has changed!\nSave changes?";
constexpr const char* kCannotSave = "Cannot open data log file!\n";

// Common ground for the viewer's tests: a started meter, a log path in the test's directory and a
// scripted dialog. The log has to be written before view(), and what the closing did is checked
// after it.
class LogViewer : public metertest::MeterTest {
protected:
    std::filesystem::path logPath() const { return dir.path() / "Kronodex.DAT"; }
    void writeLog(const std::string& bytes) { testsupport::writeFile(logPath(), bytes); }

    // The boxes are cleared after the start, so the indexes and counts used by the tests cover
    // only what the viewer itself shows.
    void SetUp() override {
        writeCurrentSettings("[Status]\nSeekAddress=0\nTrigger=<None>\n");
        start();
        boxes.clear();
    }

    // Opens the viewer; `act` runs while it is open (the host closes it after).
    void view(const std::function<void(RecordingDialog&)>& act) {
        // The script is queued first because RunLogReadDialog returns only once the dialog has
        // closed. Checks placed after view() therefore see the saved file and the removed
        // listener.
        dialogs.queueScript("LogReadDialog", act);
        meter::RunLogReadDialog(meter->model());
    }
    const platform::RecordingDialogHost::Run& lastRun() const {
        // Dereferenced without a check, so a test may call this only after view().
        return *dialogs.lastRun("LogReadDialog");
    }
    // Counts the save question alone; the reload question and error messages are left out. Each
    // comparison adds 0 or 1.
    int questionsAsked() const {
        int n = 0;
        for (const auto& box : boxes.shown()) {
            n += box.text == kSaveQuestion;
        }
        return n;
    }
};

// What the text area shows for each kind of file, and whether a changed text
// may be saved over it.
struct LoadCase {
    const char* name;
    // Puts the file, or whatever stands in its place, at the given path before the viewer opens.
    std::function<void(const std::filesystem::path&)> make;
    std::function<std::string()> shown;  // the expected text
    bool saveable;
};

// Repeats the LOGON line until there are at least n bytes, then cuts to exactly n. For 31999 that
// is 865 copies, 32005 bytes, less the last 6, so the text may end in the middle of a line.
std::string Bytes(std::size_t n) {
    std::string text;
    while (text.size() < n) {
        text += kLogOn;
    }
    text.resize(n);
    return text;
}

// 31999 bytes is the largest log shown and 32000 the first refused. A missing file may be saved,
// as there is nothing to lose, while a message standing in for real content may not. The NUL case
// passes its length of 8, or the string would stop at "LOG".
const LoadCase kLoadCases[] = {
    {"Missing", [](const auto&) {}, [] { return std::string("Data Log File is EMPTY!"); }, true},
    {"ZeroBytes", [](const auto& p) { testsupport::writeFile(p, ""); },
     [] { return std::string(); }, true},
    {"Limit31999", [](const auto& p) { testsupport::writeFile(p, Bytes(31999)); },
     [] { return Bytes(31999); }, true},
    {"TooLarge32000", [](const auto& p) { testsupport::writeFile(p, Bytes(32000)); },
     [] { return std::string(meter::kLogTooLargeText); }, false},
    {"Unreadable",
     [](const auto& p) { std::filesystem::create_symlink(p.filename(), p); },  // a loop
     [] {
         return std::string(
             "Data Log File cannot be read\r\r\n(Too many levels of symbolic "
             "links)!\r\r\nThe file Kronodex.DAT is left as it is.");
     },
     false},
    {"NulBytes", [](const auto& p) { testsupport::writeFile(p, std::string("LOG\0ON\r\n", 8)); },
     [] {
         return std::string(
             "Data Log File holds binary data\r\r\nthat this window cannot show!\r\r\n"
             "The file Kronodex.DAT is left as it is.");
     },
     false},
    {"Latin1", [](const auto& p) { testsupport::writeFile(p, "Kronodex \xA9 1995\r\n"); },
     [] { return std::string("Kronodex \xA9 1995\r\n"); }, true},
};

class LogViewerLoad : public LogViewer, public testing::WithParamInterface<LoadCase> {};

// Every case edits the text and answers No, so the file must stay as it was. What differs is
// whether the question is asked at all: an edited message about an unreadable file closes in
// silence.
TEST_P(LogViewerLoad, ShowsTheFileOrItsMessageAndSavesOnlyWhatItMay) {
    const LoadCase& c = GetParam();
    c.make(logPath());
    const std::string before = testsupport::readFile(logPath());
    boxes.queueAnswer(platform::IDNO);
    view([&](RecordingDialog& d) {
        EXPECT_EQ(d.text(kLogText), c.shown());
        EXPECT_FALSE(d.editModified(kLogText));
        // Replaces the first character instead of adding one, so that even the text of 31999 bytes
        // has room for the edit.
        d.setEditSelection(kLogText, 0, 1);  // stays within the limit
        EXPECT_TRUE(d.insert(kLogText, "x"));
    });
    EXPECT_EQ(questionsAsked(), c.saveable ? 1 : 0);
    EXPECT_EQ(lastRun().result, 0);
    EXPECT_FALSE(lastRun().refusedClose);
    EXPECT_EQ(testsupport::readFile(logPath()), before);
    EXPECT_EQ(meter->model().listenerCount(), 0u);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Files, LogViewerLoad, testing::ValuesIn(kLoadCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(LogViewer, OpensWithTheDateLineColoursCaretAtStartAndTheMenuGreyed) {
    writeLog(std::string(kLogOn) + kLogOn);
    view([&](RecordingDialog& d) {
        // The open viewer listens to the model; the date line depends on it, and closing has to
        // bring the count back to 0.
        EXPECT_EQ(meter->model().listenerCount(), 1u);
        EXPECT_EQ(d.text(kDateLine), meter::FormatDateText(clock.now()) + "\n");
        EXPECT_EQ(d.state().focus, kLogText);
        EXPECT_EQ(d.editSelection(kLogText), std::make_pair(0, 0));
        EXPECT_EQ(d.control(kLogText)->backgroundColor, 0x000080);
        EXPECT_EQ(d.control(kLogText)->textColor, 0x00FFFF);
        EXPECT_TRUE(d.state().centred);
        for (const int id : {menu::kUndo, menu::kCut, menu::kCopy, menu::kPaste, menu::kClear}) {
            EXPECT_FALSE(d.isMenuItemEnabled(id)) << id;
        }
        EXPECT_TRUE(d.isMenuItemEnabled(menu::kSelectAll));
        // Still enabled here although nothing is selected: the item follows the selection only
        // once the menu is opened, as the menu tests check.
        EXPECT_TRUE(d.isMenuItemEnabled(menu::kDeselectAll));
    });
    EXPECT_TRUE(boxes.shown().empty());  // untouched: closes without a question
}

TEST_F(LogViewer, DateLineFollowsTheSessionClockOnlyWhileOpen) {
    view([&](RecordingDialog& d) {
        const std::string opened = d.text(kDateLine);
        scheduler.advanceSeconds(15);  // one tick of the clock
        EXPECT_NE(d.text(kDateLine), opened);
        EXPECT_EQ(d.text(kDateLine), meter::FormatDateText(clock.now()) + "\n");
    });
    EXPECT_EQ(meter->model().listenerCount(), 0u);
    // A listener left behind would now write to a dialog that no longer exists.
    scheduler.advanceSeconds(15);  // the closed viewer is not written to
}

TEST_F(LogViewer, EscapeAndOtherCommandsDoNotCloseIt) {
    view([&](RecordingDialog& d) {
        // The key is handled but does not close the dialog, so an Escape pressed by mistake cannot
        // lose an edit.
        EXPECT_TRUE(d.pressEscape());
        EXPECT_FALSE(d.ended());
        d.type(kLogText, "edited");
        EXPECT_TRUE(d.click(kOk));  // OK is the close request, which asks first
        EXPECT_TRUE(d.ended());
    });
    EXPECT_EQ(questionsAsked(), 1);
    EXPECT_EQ(boxes.shown().front().ownerDialog, "LogReadDialog");
    EXPECT_EQ(boxes.shown().front().caption, "Warning");
    EXPECT_EQ(boxes.shown().front().style, platform::MB_YESNOCANCEL | platform::MB_ICONEXCLAMATION);
}

// The menu's states each time it is opened.
struct MenuCase {
    const char* name;
    std::pair<int, int> selection;
    bool clipboardText;
    // One flag serves four items, because each of them needs a selection to act on.
    bool selectionItems;  // Cut, Copy, Clear, Deselect ALL
};

class LogViewerMenu : public LogViewer, public testing::WithParamInterface<MenuCase> {};

TEST_P(LogViewerMenu, FollowTheSelectionAndTheClipboard) {
    const MenuCase& c = GetParam();
    writeLog(kLogOn);
    if (c.clipboardText) {
        dialogs.clipboard().setText("text");
    }
    view([&](RecordingDialog& d) {
        d.setEditSelection(kLogText, c.selection.first, c.selection.second);
        // Opening the menu is what brings the items up to date, so it has to come after the
        // selection and clipboard are set.
        ASSERT_TRUE(d.openMenu());
        for (const int id : {menu::kCut, menu::kCopy, menu::kClear, menu::kDeselectAll}) {
            EXPECT_EQ(d.isMenuItemEnabled(id), c.selectionItems) << id;
        }
        EXPECT_EQ(d.isMenuItemEnabled(menu::kPaste), c.clipboardText);
        EXPECT_FALSE(d.isMenuItemEnabled(menu::kUndo));
        EXPECT_TRUE(d.isMenuItemEnabled(menu::kSelectAll));
    });
}

// All four combinations of selection and clipboard text. Equal ends, such as 3 and 3, mean a caret
// without a selection.
const MenuCase kMenuCases[] = {
    {"NoSelectionEmptyClipboard", {3, 3}, false, false},
    {"NoSelectionTextOnClipboard", {0, 0}, true, false},
    {"SelectionEmptyClipboard", {2, 9}, false, true},
    {"SelectionTextOnClipboard", {0, 5}, true, true},
};
INSTANTIATE_TEST_SUITE_P(States, LogViewerMenu, testing::ValuesIn(kMenuCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(LogViewer, EditCommandsWorkOnTheSelectionThroughTheClipboard) {
    writeLog("LOGON one\r\nLOGON two\r\n");
    view([&](RecordingDialog& d) {
        // The first six characters are "LOGON " with its space. Copy leaves the text unmodified;
        // Cut then takes the same six, since the selection still stands.
        d.setEditSelection(kLogText, 0, 6);
        EXPECT_TRUE(d.chooseMenuItem(menu::kCopy));
        EXPECT_EQ(dialogs.clipboard().text(), "LOGON ");
        EXPECT_FALSE(d.editModified(kLogText));
        EXPECT_TRUE(d.chooseMenuItem(menu::kCut));
        EXPECT_EQ(d.text(kLogText), "one\r\nLOGON two\r\n");
        EXPECT_TRUE(d.editModified(kLogText));
        // Position 5 is just past "one" and its CR LF, so the paste lands at the start of the
        // second line. Clearing 0 to 5 afterwards removes that first line again.
        d.setEditSelection(kLogText, 5, 5);
        EXPECT_TRUE(d.chooseMenuItem(menu::kPaste));
        EXPECT_EQ(d.text(kLogText), "one\r\nLOGON LOGON two\r\n");
        d.setEditSelection(kLogText, 0, 5);
        EXPECT_TRUE(d.chooseMenuItem(menu::kClear));
        EXPECT_EQ(d.text(kLogText), "LOGON LOGON two\r\n");
        // Nothing selected: Cut is unavailable and choosing it does nothing.
        EXPECT_FALSE(d.chooseMenuItem(menu::kCut));
        EXPECT_FALSE(d.chooseMenuItem(menu::kUndo));
        // Marks the text as unchanged, so the closing that follows neither asks nor saves.
        d.setEditModified(kLogText, false);
    });
}

TEST_F(LogViewer, SelectAllStopsAtThirtyThousandAndDeselectAllLeavesTheFocus) {
    writeLog(Bytes(31000));
    view([&](RecordingDialog& d) {
        // The focus starts on the button so that a move shows: Select ALL takes it to the text,
        // Deselect ALL leaves it where it is.
        d.setFocus(kOk);
        EXPECT_TRUE(d.chooseMenuItem(menu::kSelectAll));
        // The log holds 31000 bytes, so the last 1000 stay outside the selection.
        EXPECT_EQ(d.editSelection(kLogText), std::make_pair(0, 30000));
        EXPECT_EQ(d.state().focus, kLogText);
        d.setFocus(kOk);
        EXPECT_TRUE(d.chooseMenuItem(menu::kDeselectAll));
        EXPECT_EQ(d.editSelection(kLogText), std::make_pair(0, 0));
        EXPECT_EQ(d.state().focus, kOk);
    });
}

TEST_F(LogViewer, RefusesInputBeyondTheSaveLimitWithABeep) {
    // Two bytes short of the limit of 31999. "a" and "b" fill it, "c" is refused, and the insert
    // reports failure although part of it went in.
    writeLog(Bytes(31997));
    view([&](RecordingDialog& d) {
        d.setEditSelection(kLogText, 31997, 31997);
        EXPECT_TRUE(d.insert(kLogText, "a"));
        EXPECT_FALSE(d.insert(kLogText, "bc"));  // "b" fits, "c" beeps
        EXPECT_EQ(d.state().beeps, 1);
        EXPECT_FALSE(d.insert(kLogText, "d"));
        EXPECT_EQ(d.state().beeps, 2);
        EXPECT_EQ(d.text(kLogText).size(), 31999u);
    });
    // No answer was queued, and the text is saved all the same: the simulated box then answers
    // Yes. Other tests here rely on this too.
    EXPECT_EQ(testsupport::readFile(logPath()), Bytes(31997) + "ab");  // Yes: all of it saved
}

// What closing a changed text does for each answer to the question.
struct CloseCase {
    const char* name;
    int answer;
    bool closes;
    bool written;
};

class LogViewerClose : public LogViewer, public testing::WithParamInterface<CloseCase> {};

// The closing happens inside the script, so the dialog can be examined while a cancelled close
// still leaves it open with its text, its modified mark and its listener.
TEST_P(LogViewerClose, AnswersDecide) {
    const CloseCase& c = GetParam();
    writeLog(kLogOn);
    view([&](RecordingDialog& d) {
        d.type(kLogText, "typed\r\n");
        boxes.queueAnswer(c.answer);
        d.close();
        EXPECT_EQ(d.ended(), c.closes);
        if (!c.closes) {
            EXPECT_EQ(d.text(kLogText), "typed\r\n");
            EXPECT_TRUE(d.editModified(kLogText));
            EXPECT_EQ(meter->model().listenerCount(), 1u);
            // After a Cancel the text is still modified, so the host's own close asks again; a
            // default Yes would save the text and spoil the check on the file.
            boxes.queueAnswer(platform::IDNO);  // so the host can close it
        }
    });
    EXPECT_EQ(testsupport::readFile(logPath()), c.written ? "typed\r\n" : kLogOn);
}

const CloseCase kCloseCases[] = {
    {"Yes", platform::IDYES, true, true},
    {"No", platform::IDNO, true, false},
    {"Cancel", platform::IDCANCEL_BOX, false, false},
};
INSTANTIATE_TEST_SUITE_P(Answers, LogViewerClose, testing::ValuesIn(kCloseCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(LogViewer, TypingIntoTheEmptyMessageAndSavingCreatesTheLog) {
    view([&](RecordingDialog& d) {
        // "Data Log File is EMPTY!" is 23 characters long. All of it is replaced, because anything
        // left of the message would be saved into the new log.
        d.setEditSelection(kLogText, 0, 23);
        d.insert(kLogText, "n");
    });
    EXPECT_EQ(testsupport::readFile(logPath()), "n");
}

TEST_F(LogViewer, RoundTripOfARealLogIsByteForByte) {
    // Entries as the engine writes them, then a Latin-1 line of an older file.
    meter::LogSessionEvent(meter->model(), metertest::Local(1995, 12, 3, 19, 59, 12), true);
    meter::LogSessionEvent(meter->model(), metertest::Local(1995, 12, 3, 20, 59, 12), false);
    // Rewrites the file with one line added. Its lone byte 0xA9 is not valid UTF-8, so any
    // conversion on the way in or out would change the bytes.
    testsupport::writeFile(logPath(), testsupport::readFile(logPath()) + "Tickwise \xA9\r\n");
    const std::string before = testsupport::readFile(logPath());
    view([&](RecordingDialog& d) {
        EXPECT_EQ(d.text(kLogText), before);
        d.setEditSelection(kLogText, 3, 3);
        d.insert(kLogText, "X");  // edited, then edited back
        d.setEditSelection(kLogText, 3, 4);
        d.chooseMenuItem(menu::kClear);
        // The text equals the file again, but the mark records that it was edited. So the question
        // is asked and the save really runs, which makes the final comparison a test of writing as
        // well as reading.
        EXPECT_TRUE(d.editModified(kLogText));
    });
    EXPECT_EQ(questionsAsked(), 1);
    EXPECT_EQ(testsupport::readFile(logPath()), before);
}

TEST_F(LogViewer, SaveKeepsTheLogOffTheEngineAppendedMeanwhile) {
    setCarrier(true);
    scheduler.advanceSeconds(2);  // LOGON
    ASSERT_TRUE(meter->model().connected());
    // Read before the viewer opens, this is the part of the log the viewer loads; whatever the
    // engine adds later must turn up behind it.
    const std::string logged = testsupport::readFile(logPath());
    ASSERT_NE(logged.find("LOGON"), std::string::npos);
    view([&](RecordingDialog& d) {
        d.setEditSelection(kLogText, 0, 0);
        d.insert(kLogText, "My note\r\n");
        setCarrier(false);
        scheduler.advanceSeconds(2);  // the engine logs off while the viewer is open
        // A failed ASSERT leaves only the lambda, so the checks after view() would still run.
        ASSERT_FALSE(meter->model().connected());
    });
    const std::string saved = testsupport::readFile(logPath());
    const std::string tail = saved.substr(("My note\r\n" + logged).size());
    // "My note" and its CR LF make 9 bytes. The saved file must begin with the edited text, and
    // the engine's addition is what remains after it.
    EXPECT_EQ(saved.substr(0, 9 + logged.size()), "My note\r\n" + logged);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(tail.rfind("LOGOFF -> ", 0), 0u);
    EXPECT_EQ(tail.substr(tail.size() - 6), ")\r\n\r\r\n");
}

TEST_F(LogViewer, FileChangedOtherwiseOffersReloadOrKeep) {
    writeLog(std::string(kLogOn) + kLogOn);
    view([&](RecordingDialog& d) {
        d.type(kLogText, "mine");
        // Written after the viewer loaded the log and before the save, so the save finds a file
        // that is no longer the one it read.
        writeLog("rewritten by someone\r\n");
        boxes.queueAnswer(platform::IDYES);  // save
        boxes.queueAnswer(platform::IDYES);  // reload
        d.close();
        // Reloading drops the edit and keeps the viewer open with the new text unmodified. That is
        // why the text is typed again before the second round, where declining the reload closes
        // the viewer and leaves the file alone.
        EXPECT_FALSE(d.ended());
        EXPECT_EQ(d.text(kLogText), "rewritten by someone\r\n");
        EXPECT_FALSE(d.editModified(kLogText));
        d.type(kLogText, "mine again");
        writeLog("and again\r\n");
        boxes.queueAnswer(platform::IDYES);  // save
        boxes.queueAnswer(platform::IDNO);   // keep the file
        d.close();
        EXPECT_TRUE(d.ended());
    });
    EXPECT_EQ(testsupport::readFile(logPath()), "and again\r\n");
    // Box 0 is the save question; box 1 is the one about the changed file.
    EXPECT_EQ(boxes.shown().at(1).text.rfind("The data log file was changed", 0), 0u);
}

TEST_F(LogViewer, FailedSaveTellsAndKeepsFileAndText) {
    // The log lives where nothing can be created beside it.
    std::filesystem::create_symlink("/proc/version", logPath());
    const std::string before = testsupport::readFile(logPath());
    view([&](RecordingDialog& d) {
        d.type(kLogText, "kept");
        boxes.queueAnswer(platform::IDYES);
        d.close();
        EXPECT_FALSE(d.ended());
        EXPECT_EQ(d.text(kLogText), "kept");
        EXPECT_TRUE(d.editModified(kLogText));
        boxes.queueAnswer(platform::IDNO);
    });
    // Guards the index below: the save question comes first, the failure message second.
    ASSERT_GE(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].text, kCannotSave);
    EXPECT_EQ(boxes.shown()[1].caption, "Message from Kronodex\xC2\xA9");
    EXPECT_FALSE(boxes.shown()[1].owned);
    EXPECT_EQ(testsupport::readFile(logPath()), before);
    // The failed save must not have replaced the link with a regular file either.
    EXPECT_TRUE(std::filesystem::is_symlink(logPath()));
}

// Outside input that must open the viewer without a crash or a hang.
TEST_F(LogViewer, BadFilesOpenWithoutHanging) {
    // In turn: 10 MiB of one letter, noise, a directory and a named pipe. Opening a pipe for
    // reading normally waits for a writer, which is where a plain read would hang.
    const std::vector<std::function<void()>> makers = {
        [&] { writeLog(std::string(10 << 20, 'x')); },
        [&] {
            std::string noise;
            std::uint32_t seed = 12345;
            for (int i = 0; i < 20000; ++i) {
                // Unsigned arithmetic wraps, and the seed is fixed, so every run gets the same
                // 20000 bytes; each is the top 8 bits of the seed.
                seed = seed * 1103515245 + 12345;
                noise += static_cast<char>(seed >> 24);
            }
            writeLog(noise);
        },
        [&] { std::filesystem::create_directory(logPath()); },
        [&] { ASSERT_EQ(::mkfifo(logPath().c_str(), 0600), 0); },
    };
    for (const auto& make : makers) {
        // Clears what the previous round left; remove_all also takes a directory, and a missing
        // path is no error.
        std::filesystem::remove_all(logPath());
        make();
        // Yes is the harshest answer, as it asks for a save. One left unused by a file that raises
        // no question does no harm, since every round queues the same.
        boxes.queueAnswer(platform::IDYES);
        view([&](RecordingDialog& d) { d.insert(kLogText, "x"); });
        EXPECT_TRUE(lastRun().atEnd.controls.size() > 0);
    }
    // The pipe comes last in the list, so it is what remains after the loop, even though the
    // answer was Yes.
    EXPECT_TRUE(std::filesystem::is_fifo(logPath()));  // not written over
}

}  // namespace
