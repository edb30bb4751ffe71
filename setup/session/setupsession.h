#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/dialog.h"
#include "platform/freespace.h"
#include "platform/messagebox.h"
#include "setup/inf/setupinf.h"
#include "setup/verlib/versionentrypoints.h"

namespace setup {

class DirectoryHandle;
class InstallJournal;

// Longest path text the two path fields take, and the length read back from them:
// the same number, so nothing typed is ever cut.
inline constexpr int kPathFieldLimit = 1023;
// Longest path the installer builds (a directory joined with a name); longer ones
// are refused with a message, never cut.
inline constexpr std::size_t kMaxPathLength = 4095;
// Longest destination directory: room is left for the deepest directory and
// file name SETUP.INF can add below it.
inline constexpr std::size_t kMaxDestDirLength = kMaxPathLength - 200;

// The services the installer runs on: the real faces in the program, simulated
// ones in tests.
struct SetupServices {
    platform::DialogHost& dialogs;
    platform::MessageBoxes& boxes;
    platform::FreeSpaceSource& space;
};

// The installer's state for one run: the installation description, the directory
// it reads from and the one it installs into, and the bound version library.
struct SetupSession {
    explicit SetupSession(SetupServices given) : services(given) {}

    SetupServices services;
    SetupInf inf;
    // The directory the installer reads from, ending in "/": its own directory,
    // until the disk prompt replaces it.
    std::string SourceRoot;
    // The fully qualified destination directory, without a trailing "/".
    std::string DestDir;
    // Where "~" and relative paths typed by the user start.
    std::string homeDirectory;
    const VersionEntryPoints* versionLibrary = nullptr;  // set once the library is bound
    // Told of every file before it is written; none in tests that need no record.
    InstallJournal* journal = nullptr;
    // The destination directory, held open once it exists: everything below it
    // is reached from it.
    std::shared_ptr<DirectoryHandle> destination;
    // A file was installed whose directory is too long to be recorded for its
    // menu item: the menu lacks that entry, so the run does not end in success.
    bool menuItemLost = false;
};

// One argument of a message text: %s takes a text, %c a character, %ld, %lu and
// %llu a number.
struct MessageArgument {
    MessageArgument(std::string_view value) : text(value) {}
    MessageArgument(const std::string& value) : text(value) {}
    MessageArgument(const char* value) : text(value ? value : "") {}
    MessageArgument(std::uint64_t value) : number(value), isNumber(true) {}
    MessageArgument(unsigned value) : number(value), isNumber(true) {}
    MessageArgument(int value) : number(static_cast<std::uint64_t>(value)), isNumber(true) {}

    std::string text;
    std::uint64_t number = 0;
    bool isNumber = false;
};

// Fills the placeholders of `format` in order (%s, %c, %d, %ld, %lu, %llu, %%).
// A missing argument gives an empty text; the result is never cut.
std::string FormatSetupText(std::string_view format, const std::vector<MessageArgument>& args);

// Shows string `messageId` of the installer's string table, filled with `args`,
// in a message box captioned "Setup", owned by `owner` (null: no owner) with
// `style`; returns the button pressed.
int ShowSetupMessage(SetupSession& session, platform::DialogWindow* owner, int messageId,
                     unsigned style, const std::vector<MessageArgument>& args = {});

// Places an installer dialog: centred across, its top a third of the free height
// down (each division truncating toward zero); its caption becomes AppName; with
// `beep`, the default beep sounds.
void CenterDialog(SetupSession& session, platform::DialogWindow& dialog, bool beep);

}  // namespace setup
