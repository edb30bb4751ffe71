/*
 * Maps the installer's message ids to their English texts through a single switch that keeps no
 * state. Some texts are complete, others are printf-style formats the caller must fill in.
 */
#include "setup/resources/stringtable.h"

namespace setup::resources {

// Returns a string literal, which lives as long as the program and must not be freed or changed. A
// text's conversions are part of its contract: changing their number, order or type means changing
// the code that formats it.
const char* SetupString(int id) {
    switch (id) {
        case kCannotInitialize:
            return "Cannot initialize Setup.";
        case kNoMemory:
            return "Insufficient memory to run Setup. Close some applications and try again.";
        case kInfNotFound:
            return "The %s file cannot be found. Please verify the distribution diskette.";
        // Takes three arguments in this order: a string, an unsigned long long and an unsigned
        // long. With "/home", 512 and 2048 it says that /home contains 512K and that 2048K is the
        // minimum.
        case kNotEnoughSpace:
            // The file system is named by its mount point where a drive letter stood.
            return "Drive %s contains %lluK of free disk space. Setup requires a minimum of "
                   "%luK. Please select another drive.";
        case kNotInstalled:
            return "The software has not been successfully installed. You must run Setup again "
                   "before using the software.";
        case kInstalledAndAdded:
            return "Setup has installed the software successfully and added the application(s) "
                   "to the Program Manager.";
        case kInstalledNotAdded:
            return "Setup has installed the software successfully but could not add the "
                   "application(s) to the Program Manager.";
        case kCannotCreateDir:
            return "The %s directory cannot be created. Enter another directory or try another "
                   "drive.";
        case kConfirmCancel:
            return "Setup has not completed installing the software. Are you sure you want to "
                   "cancel?";
        case kFileInUse:
            return "%s is in use.";
        // From here to kDifferentType the texts give the reason a file failed and take no
        // argument, so a file's name has to be shown separately.
        case kOutOfSpace:
            return "Insufficient space on destination drive.";
        case kAccessViolation:
            return "An access violation occurred.";
        case kSharingViolation:
            return "A sharing violation occurred.";
        case kCannotCreateFile:
            return "The new file could not be created on the destination drive.";
        case kCannotDelete:
            return "The existing file or temporary file could not be deleted.";
        case kCannotRename:
            return "The temporary file cannot be renamed.";
        case kInstallNoMemory:
            return "Insufficient memory to install file.";
        case kCannotReadExisting:
            return "The existing file cannot be read.";
        case kWriteProtected:
            return "The existing file is write protected.";
        case kMismatch:
            return "Existing file and new file mismatch.";
        case kSourceOlder:
            return "The new file is older than the existing file.";
        case kDifferentLanguage:
            return "Existing and new files are different languages.";
        case kDifferentCodePage:
            return "Existing and new files are different code pages.";
        case kDifferentType:
            return "Existing and new files are different types.";
        // Unlike kFileInUse, this reports a success: the new version is in place although the old
        // one is still running.
        case kInUseReplaced:
            return "%s is in use. The new version has been installed; it takes effect when the "
                   "program is started again.";
        // A bad name from SETUP.INF cannot be corrected by the user, so this text ends the
        // installation, while kUnsafeDestination asks for another directory. kInfControlCharacter
        // and kControlCharacter differ in the same way.
        case kUnsafeEntry:
            return "SETUP.INF names %s, which leads outside the installation's directories. "
                   "Setup cannot install from this distribution.";
        case kUnsafeDestination:
            return "%s leads outside the destination directory. Enter another directory.";
        case kPathTooLong:
            return "The path %s is too long. Enter a shorter path.";
        case kTempNameTooLong:
            return "The temporary file's name is too long for Setup.";
        case kNoSuchDirectory:
            return "The %s directory cannot be read. Enter the directory that holds the disk.";
        case kControlCharacter:
            return "The path %s holds a control character, which Setup does not take in a name.";
        case kInfControlCharacter:
            return "SETUP.INF names %s, which holds a control character, which Setup does not "
                   "take in a name. Setup cannot install from this distribution.";
        case kCannotWriteDir:
            return "Setup cannot write in the %s directory. Enter another directory or try "
                   "another drive.";
        // An id without a text gives an empty string, not null, so the result can be used as a
        // string without a check.
        default:
            return "";
    }
}

}  // namespace setup::resources
