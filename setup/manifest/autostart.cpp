/*
 * Builds and writes the entry that starts a program with the desktop session. Under one configHome
 * the entry's path depends on the program's file name alone, so programs of the same name in
 * different directories share one entry.
 */
#include "setup/manifest/autostart.h"

#include "setup/menuserver/desktopentries.h"
#include "setup/menuserver/desktoptext.h"

namespace setup {

std::filesystem::path AutostartEntryPath(const std::filesystem::path& configHome,
                                         const std::filesystem::path& program) {
    return configHome / "autostart" /
           ("kronodex-" + DesktopIdPart(program.filename().string()) + ".desktop");
}

bool WriteAutostartEntry(const std::filesystem::path& configHome,
                         const std::filesystem::path& program, std::string_view name,
                         std::string& why) {
    const auto exec = DesktopExecValue(program.string());
    const auto directory = DesktopPathValue(program.parent_path().string());
    // Both optionals are dereferenced further down, so a path that either conversion rejects, or a
    // relative one, has to end here, before anything is written.
    if (!program.is_absolute() || !exec || !directory) {
        why = "the program's path cannot be written in an autostart entry";
        return false;
    }
    const std::filesystem::path written = AutostartEntryPath(configHome, program);
    const std::string entry =
        "[Desktop Entry]\nType=Application\nName=" + DesktopDisplayText(name) + "\nExec=" + *exec +
        "\nPath=" + *directory + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    return WriteFileAtomically(written, entry, why);
}

}  // namespace setup
