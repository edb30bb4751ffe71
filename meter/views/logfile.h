#pragma once

#include <cstddef>
#include <string>

namespace meter {

// What the log viewer works with, apart from the window: reading the log,
// what the text area shows for it, the menu's states and the close and save
// decisions.

// A log of this many bytes or more is not shown.
inline constexpr std::size_t kLogLoadLimit = 32000;
// The text area holds at most this many bytes, so all of it can be saved.
inline constexpr int kLogSaveLimit = 31999;
// Select ALL selects up to this character.
inline constexpr int kSelectAllEnd = 30000;

inline constexpr const char* kLogEmptyText = "Data Log File is EMPTY!";
inline constexpr const char* kLogTooLargeText =
    "Data Log File is too large\r\r\nto DISPLAY in this window! Use a text editor \r\r\n"
    "and read the file Kronodex.DAT...";

enum class LogFileState {
    Missing,     // no file of that name
    Read,        // `bytes` holds the whole file
    TooLarge,    // a regular file of at least the limit given; not read
    Unreadable,  // not a regular file, or open or read failed; `reason` says why
};

struct LogFileRead {
    LogFileState state = LogFileState::Missing;
    std::string bytes;
    std::string reason;
};

// Reads the file whole when it is a regular file of fewer than `limit` bytes.
// It is opened without blocking and without becoming a controlling terminal,
// so a FIFO, a device or a directory in its place is refused, never waited on.
LogFileRead ReadLogFile(const std::string& path, std::size_t limit);

// What the text area shows for a read, and whether that may be saved over the
// file: only a file read whole (or a missing one) may; a file too large, one
// that cannot be read and one holding NUL bytes are left as they are.
struct LogView {
    std::string text;
    bool saveBlocked = false;
};
LogView ViewOfLogFile(const LogFileRead& read);

// The Edit menu's states when it is opened. Undo is always unavailable and
// Select ALL always available.
struct EditMenuStates {
    bool cut = false, copy = false, clear = false, deselectAll = false, paste = false;
};
EditMenuStates MenuStatesFor(bool hasSelection, bool clipboardHasText);

// On close: a modified text that may be saved asks first; anything else closes.
enum class CloseStep { Close, AskToSave };
CloseStep DecideClose(bool modified, bool saveBlocked);

// A save keeps what others wrote meanwhile: when the file only grew since it
// was loaded (the meter appends its entries), the grown tail follows the saved
// text; when it changed otherwise the user is asked; when it cannot be read now
// it is not written.
enum class SaveOutcome { Write, ChangedElsewhere, CannotRead };
struct SavePlan {
    SaveOutcome outcome = SaveOutcome::CannotRead;
    std::string bytes;  // what to write, for Write
};
SavePlan PlanSave(const LogFileRead& loaded, const LogFileRead& now, const std::string& text);

}  // namespace meter
