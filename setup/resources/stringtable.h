#pragma once

// The installer's string table: every message it shows, by number.

namespace setup::resources {

enum SetupStringId : int {
    kCannotInitialize = 1001,
    kNoMemory = 1002,
    kInfNotFound = 1003,
    kNotEnoughSpace = 1004,
    kNotInstalled = 1005,
    kInstalledAndAdded = 1006,
    kInstalledNotAdded = 1007,
    kCannotCreateDir = 1008,
    kConfirmCancel = 1009,
    kFileInUse = 1010,
    kOutOfSpace = 1012,
    kAccessViolation = 1013,
    kSharingViolation = 1014,
    kCannotCreateFile = 1015,
    kCannotDelete = 1016,
    kCannotRename = 1017,
    kInstallNoMemory = 1018,
    kCannotReadExisting = 1020,
    kWriteProtected = 1021,
    kMismatch = 1022,
    kSourceOlder = 1023,
    kDifferentLanguage = 1024,
    kDifferentCodePage = 1025,
    kDifferentType = 1026,
    // Messages of this platform.
    kInUseReplaced = 1027,
    kUnsafeEntry = 1028,
    kUnsafeDestination = 1029,
    kPathTooLong = 1030,
    kTempNameTooLong = 1031,
    kNoSuchDirectory = 1032,
    kControlCharacter = 1033,
    kCannotWriteDir = 1034,
    kInfControlCharacter = 1035,
};

// The text with that id, "" when there is none.
const char* SetupString(int id);

}  // namespace setup::resources
