/*
 * Writes a program group and its items into the user's desktop menu as XDG files, and names those
 * files again for removal. Paths start from the two base folders the menu object holds, and ids
 * are computed the same way for writing and for listing. createGroup must succeed in setting the
 * current group before addItem is taken. Both end by rebuilding the group's menu file from the
 * entries found on disk, so that file also covers entries of earlier runs. All writing goes
 * through one routine that syncs a temporary file and renames it into place.
 */
#include "setup/menuserver/desktopentries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/directories.h"
#include "platform/fileio.h"
#include "setup/menuserver/desktoptext.h"

namespace setup {

namespace {

// The sizes an icon is accepted in; entryFiles lists a path for each, so taking a size out would
// leave icons already installed in it unlisted.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

// An unset, empty or relative value falls back to the folder under the home directory.
std::filesystem::path xdgDirectory(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') {
        return value;
    }
    return platform::homeDirectory() / fallback;
}

// Best effort: a folder that cannot be opened or synced is passed over, since the files themselves
// are already in place.
void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool makeDirectories(const std::filesystem::path& directory, std::string& why) {
    std::error_code error;
    MakeDirectoriesDurably(directory, error);
    // MakeDirectoriesDurably stops at any existing name, even a plain file or a dangling link, and
    // reports no error for it; this check catches that case.
    if (error || !std::filesystem::is_directory(directory)) {
        why = "cannot create " + directory.string() + ": " +
              (error ? error.message() : std::string("not a directory"));
        return false;
    }
    return true;
}

// The PNG's size when it is square and one of the icon theme's sizes, else 0.
int pngIconSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[24] = {};
    // 24 bytes reach just past the width and height; a missing or shorter file fails here and
    // counts as having no icon.
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) {
        return 0;
    }
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (std::memcmp(header, signature, 8) != 0) {
        return 0;
    }
    // PNG stores its numbers with the high byte first: 00 00 00 30 is 48. A 48x48 image gives 48,
    // a 48x32 one gives 0.
    const auto be32 = [&](int at) {
        return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
    };
    const int width = be32(16), height = be32(20);
    for (const int size : kIconSizes) {
        if (width == size && height == size) {
            return size;
        }
    }
    return 0;
}

std::string readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The meter is the program the installer puts in the menu: its entry also says
// what it is and carries the words a launcher's search finds it by, and the
// action a launcher's right-click offers. Returns the lines of the entry's main
// group and the action's group, both empty for another program.
struct MeterEntry {
    std::string keys;
    std::string actions;
};
// `exec` is already quoted and escaped for Exec=, so the action only appends its argument to it.
MeterEntry MeterEntryOf(const std::filesystem::path& program, const std::string& exec) {
    if (program.filename() != "kronodex") {
        return {};
    }
    return {
        "GenericName=Connection Time Meter\n"
        "Comment=Counts connected time against a monthly allowance of hours\n"
        "Categories=Network;Dialup;\n"
        "Keywords=kronodex;Internet Tick Wise;tickwise;dial-up;modem;connection;time;"
        "allowance;meter;\n"
        "Actions=OpenControlPanel;\n",
        "\n[Desktop Action OpenControlPanel]\nName=Open Control Panel\nExec=" + exec + " panel\n"};
}

}  // namespace

void MakeDirectoriesDurably(const std::filesystem::path& directory, std::error_code& error) {
    std::vector<std::filesystem::path> missing;
    // Collects missing folders from the deepest up. With only /home/u present,
    // /home/u/.local/share gives share, then .local, and the loop below makes them in reverse.
    // symlink_status does not follow links, so a dangling link counts as existing.
    for (std::filesystem::path p = directory; !p.empty() && p != p.parent_path();
         p = p.parent_path()) {
        if (std::filesystem::exists(std::filesystem::symlink_status(p, error))) {
            break;
        }
        missing.push_back(p);
    }
    // Looking up a missing name may leave an error behind, which must not pass for a failure to
    // create.
    error.clear();
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // EEXIST is accepted because another process may have made the folder since the lookup.
        if (::mkdir(it->c_str(), 0777) != 0 && errno != EEXIST) {
            error = std::error_code(errno, std::generic_category());
            return;
        }
        syncFolder(it->parent_path());
    }
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string& why) {
    if (!makeDirectories(path.parent_path(), why)) {
        return false;
    }
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    // Its leading dot also keeps a leftover out of writeMenuFile's scan, which matches names from
    // their first character.
    std::string temporary = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX"));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        why = "cannot write in " + path.parent_path().string() + ": " + std::strerror(errno);
        return false;
    }
    // mkostemp creates the file readable by its owner only; 0644 gives it the usual mode of a data
    // file.
    bool written = ::fchmod(fd, 0644) == 0 && platform::writeAll(fd, bytes).ok();
    // The bytes must be on disk before the rename, or a power loss could leave the new name with
    // incomplete contents.
    written = written && ::fsync(fd) == 0;
    // close may change errno, so the write's reason is kept; a failed rename sets errno afresh and
    // is reported from there.
    const int savedErrno = errno;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        why = "cannot write " + path.string() + ": " + std::strerror(written ? errno : savedErrno);
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(path.parent_path());  // the new name, too, survives a power loss
    return true;
}

DesktopMenu::DesktopMenu(std::filesystem::path dataHome, std::filesystem::path configHome)
    : dataHome_(std::move(dataHome)), configHome_(std::move(configHome)) {}

DesktopMenu DesktopMenu::ForUser() {
    return DesktopMenu(xdgDirectory("XDG_DATA_HOME", ".local/share"),
                       xdgDirectory("XDG_CONFIG_HOME", ".config"));
}

bool DesktopMenu::createGroup(std::string_view name, std::string_view file, std::string& why) {
    const std::string id = groupIdOf(name, file);
    const std::string entry =
        "[Desktop Entry]\nType=Directory\nName=" + DesktopDisplayText(name) + "\nIcon=folder\n";
    if (!WriteFileAtomically(dataHome_ / "desktop-directories" / (id + ".directory"), entry, why)) {
        return false;
    }
    // Set only after the group's entry is written, so a failure above leaves the earlier group
    // current.
    groupId_ = id;
    return writeMenuFile(why);
}

bool DesktopMenu::addItem(std::string_view program, const std::vector<std::string>& fields,
                          std::string& why) {
    if (groupId_.empty()) {
        why = "AddItem before CreateGroup";
        return false;
    }
    const std::filesystem::path path(program);
    const auto exec = DesktopExecValue(program);
    const auto directory = DesktopPathValue(path.parent_path().string());
    // A path such as "/opt/app/" has no file name and is refused, as is one that Exec= or Path=
    // cannot carry.
    if (!path.is_absolute() || !path.has_filename() || !exec || !directory) {
        why = "the item's program is not an absolute path a desktop entry can hold";
        return false;
    }
    const std::string itemId = itemIdOf(groupId_, path);
    const std::string name =
        fields.empty() || fields[0].empty() ? path.filename().string() : fields[0];
    const MeterEntry meter = MeterEntryOf(path, *exec);
    std::string entry = "[Desktop Entry]\nType=Application\nName=" + DesktopDisplayText(name) +
                        "\nExec=" + *exec + "\nPath=" + *directory + "\nTerminal=false\n" +
                        meter.keys;

    std::filesystem::path iconSource = path;
    // Replaces an extension if there is one: /opt/app/tool.bin looks for /opt/app/tool.png.
    // Without a usable PNG the item is still added, just with no Icon= line.
    iconSource.replace_extension(".png");
    if (const int size = pngIconSize(iconSource); size > 0) {
        const std::string sizeDir = std::to_string(size) + "x" + std::to_string(size);
        const auto icon = dataHome_ / "icons/hicolor" / sizeDir / "apps" / (itemId + ".png");
        // The icon goes first, so that an entry naming it is not written when the icon failed.
        if (!WriteFileAtomically(icon, readWhole(iconSource), why)) {
            return false;
        }
        entry += "Icon=" + itemId + "\n";
    }
    // The action opens a group of its own, so it must follow Icon=; a key after it would belong to
    // the action instead of the entry.
    entry += meter.actions;
    if (!WriteFileAtomically(dataHome_ / "applications" / (itemId + ".desktop"), entry, why)) {
        return false;
    }
    // Comes last because the menu file lists the entries found on disk, the new one included.
    return writeMenuFile(why);
}

std::string DesktopMenu::groupIdOf(std::string_view name, std::string_view file) {
    return "kronodex-" + DesktopIdPart(file.empty() ? name : file);
}

// The id reads group, folder name, folder hash, program. It must start with the group id and a
// dash, which is how writeMenuFile finds a group's items.
std::string DesktopMenu::itemIdOf(const std::string& groupId,
                                  const std::filesystem::path& program) {
    // Named after the program's folder too, so that each installation of the
    // same program has an entry of its own; a hash of the whole folder keeps two
    // folders of the same name apart.
    const std::string folder = program.parent_path().lexically_normal().string();
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (const char c : folder) {
        // The cast keeps bytes above 127 from being sign-extended, so the hash, and with it the
        // file name, does not depend on whether char is signed.
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", hash);
    const std::string name = DesktopIdPart(program.parent_path().filename().string());
    return groupId + "-" + (name.empty() ? "" : name + "-") + hex + "-" +
           DesktopIdPart(program.filename().string());
}

// Only computes paths. Which icon size was written is not recorded, so all nine are listed: one
// program gives 2 + 1 + 9 = 12 paths.
std::vector<std::filesystem::path> DesktopMenu::entryFiles(
    std::string_view groupName, std::string_view groupFile,
    const std::vector<std::filesystem::path>& programs) const {
    const std::string groupId = groupIdOf(groupName, groupFile);
    std::vector<std::filesystem::path> files = {
        dataHome_ / "desktop-directories" / (groupId + ".directory"),
        configHome_ / "menus/applications-merged" / (groupId + ".menu")};
    for (const auto& program : programs) {
        const std::string itemId = itemIdOf(groupId, program);
        files.push_back(dataHome_ / "applications" / (itemId + ".desktop"));
        for (const int size : kIconSizes) {
            const std::string sizeDir = std::to_string(size) + "x" + std::to_string(size);
            files.push_back(dataHome_ / "icons/hicolor" / sizeDir / "apps" / (itemId + ".png"));
        }
    }
    return files;
}

bool DesktopMenu::rewriteMenuFile(const std::filesystem::path& menuFile, std::string& why) {
    // The file's stem is the group id: "kronodex-x.menu" gives "kronodex-x". This also makes it
    // the current group for a later addItem.
    groupId_ = menuFile.stem().string();
    return writeMenuFile(why);
}

bool DesktopMenu::writeMenuFile(std::string& why) {
    // The group holds every item entry of its own: those written now and earlier.
    std::vector<std::string> items;
    std::error_code error;
    const std::string prefix = groupId_ + "-";
    // When the folder cannot be opened, `error` makes the range empty and the menu is written with
    // no items.
    for (const auto& entry :
         std::filesystem::directory_iterator(dataHome_ / "applications", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && entry.path().extension() == ".desktop") {
            items.push_back(name);
        }
    }
    // Directory order is unspecified; sorting gives the same file for the same entries.
    std::sort(items.begin(), items.end());
    // The outer menu bears the name Applications so that the group is merged beneath it;
    // <Directory> points to the entry createGroup wrote.
    std::string menu =
        "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
        "<Menu>\n  <Name>Applications</Name>\n  <Menu>\n    <Name>" +
        groupId_ + "</Name>\n    <Directory>" + groupId_ +
        ".directory</Directory>\n    <Include>\n";
    for (const std::string& item : items) {
        menu += "      <Filename>" + item + "</Filename>\n";
    }
    menu += "    </Include>\n  </Menu>\n</Menu>\n";
    return WriteFileAtomically(configHome_ / "menus/applications-merged" / (groupId_ + ".menu"),
                               menu, why);
}

}  // namespace setup
