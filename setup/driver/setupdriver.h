#pragma once

#include <functional>
#include <string>

#include "platform/library.h"
#include "setup/session/setupsession.h"

namespace setup {

// What the main sequence needs of the world beyond its dialogs and boxes.
struct SetupProgram {
    // The installer's own directory (where SETUP.INF and the disk's files are).
    std::string programDirectory;
    // Loads Meter.DLL, the progress meter's control class; a load error when it
    // cannot be loaded or provides no "meter" class.
    std::function<platform::ModuleHandle()> loadMeterLibrary;
    // Binds the version library from the source root (sets *library on success).
    std::function<platform::ModuleHandle(const std::string& sourceRoot,
                                         const VersionEntryPoints*& library)>
        bindVersionLibrary;
    std::function<void(platform::ModuleHandle)> freeLibrary;
    // Why the last library load failed ("" when it is not known).
    std::function<std::string()> loadErrorText;
    std::function<bool(const SetupInf&)> addProgmanGroup;
    // Called once a destination has room, just before its tree is made (the
    // manifest notes what exists before anything is written).
    std::function<void(const SetupSession&)> beforeDestTree;
};

// The installer's main sequence: start-up checks, the libraries, SETUP.INF, the
// destination loop, the directory tree, the copy, the menu group and the
// closing message. Returns the program's exit status (0).
int RunSetup(SetupSession& session, const SetupProgram& program, bool anotherInstanceRuns);

}  // namespace setup
