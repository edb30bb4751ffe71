#include "setup/manifest/autostart.h"

#include "setup/menuserver/desktopentries.h"
#include "setup/menuserver/desktoptext.h"

namespace setup {

bool WriteAutostartEntry(const std::filesystem::path& configHome,
                         const std::filesystem::path& program, std::string_view name,
                         std::filesystem::path& written, std::string& why) {
    const auto exec = DesktopExecValue(program.string());
    const auto directory = DesktopPathValue(program.parent_path().string());
    if (!program.is_absolute() || !exec || !directory) {
        why = "the program's path cannot be written in an autostart entry";
        return false;
    }
    written = configHome / "autostart" /
              ("kronodex-" + DesktopIdPart(program.filename().string()) + ".desktop");
    const std::string entry =
        "[Desktop Entry]\nType=Application\nName=" + DesktopDisplayText(name) + "\nExec=" + *exec +
        "\nPath=" + *directory + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    return WriteFileAtomically(written, entry, why);
}

}  // namespace setup
