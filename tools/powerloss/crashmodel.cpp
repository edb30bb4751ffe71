/*
 * Replays traced system calls on an in-memory copy of a folder tree and builds the trees a power
 * loss could leave behind. Files and folders are numbered objects, and two maps give them names:
 * one as the running program sees them, one as the disk is sure to hold them. A call changes the
 * running view at once and queues the change as pending; a sync moves pending changes into the
 * durable view. Crash states are the durable view plus a prefix of each folder's pending name
 * changes and of each file's pending writes. Calls must be applied in trace order, since
 * descriptors, positions and prefixes depend on it.
 */
#include "tools/powerloss/crashmodel.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace powerloss {

namespace fs = std::filesystem;

namespace {

// No folder descriptor: the path is absolute (or the working directory's).
constexpr std::size_t kNoFolder = static_cast<std::size_t>(-1);

// The parent of "d/x" is "d"; that of "x" is the empty name, which is the root folder.
std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool has(const StraceArgument& a, const char* flag) {
    return a.text.find(flag) != std::string::npos;
}

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Moves the name `from` and everything below it to `to` in `names`.
void moveNames(std::map<std::string, int>& names, const std::string& from, const std::string& to) {
    // The moved names are taken out first and put in afterwards, so that the loop does not insert
    // into the map it is walking.
    std::vector<std::pair<std::string, int>> moved;
    for (auto it = names.begin(); it != names.end();) {
        // The slash keeps a neighbour out: moving "a" takes "a/x" along but leaves "ab" where it
        // is.
        if (it->first == from || it->first.starts_with(from + "/")) {
            moved.emplace_back(to + it->first.substr(from.size()), it->second);
            it = names.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [name, object] : moved) {
        // A name already at the target is overwritten, as rename replaces a file. The replaced
        // object stays in the object list, so numbers held elsewhere remain valid.
        names[name] = object;
    }
}

// Applies one write or one change of length. For a truncation `offset` is the new length and
// `data` is not used.
void applyContent(std::string& content, std::size_t offset, const std::string& data,
                  bool truncate) {
    if (truncate) {
        content.resize(offset);
        return;
    }
    // A write beyond the end fills the gap with zero bytes: "x" at offset 4 of "ab" gives "ab",
    // two zeros and "x". It also keeps replace() from throwing on an offset past the end.
    if (content.size() < offset + data.size()) {
        content.resize(offset + data.size());
    }
    content.replace(offset, data.size(), data);
}

}  // namespace

// Names are relative to the root, which itself gets the empty name. Only folders and regular files
// are recorded.
Tree ReadTree(const std::string& root) {
    Tree tree;
    tree[""] = Entry{true, {}};
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        // Tested before the other kinds, because is_directory and is_regular_file follow a link
        // and would record its target under the link's name.
        if (entry.is_symlink()) {
            continue;
        }
        if (entry.is_directory()) {
            tree[name] = Entry{true, {}};
        } else if (entry.is_regular_file()) {
            tree[name] = Entry{false, readWhole(entry.path())};
        }
    }
    return tree;
}

// Whatever was at `root` is deleted first. The modes are set for the owner alone, as a tree does
// not record the original ones.
void WriteTree(const std::string& root, const Tree& tree) {
    fs::remove_all(root);
    fs::create_directories(root);
    for (const auto& [name, entry] : tree) {
        if (name.empty()) {
            continue;
        }
        const fs::path path = fs::path(root) / name;
        if (entry.folder) {
            // create_directory makes one level only. That is enough because the map is sorted, and
            // a folder's name, being a prefix, comes before the names inside it.
            fs::create_directory(path);
            fs::permissions(path, fs::perms::owner_all);
        } else {
            // The temporary stream is closed at the end of this statement, so the content is
            // written before the mode is set.
            std::ofstream(path, std::ios::binary) << entry.content;
            fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        }
    }
}

// What exists before the trace counts as durable, in name and in content. `root` must be
// normalised and without a trailing slash, as relative() compares it with normalised paths as
// text. `before` needs the empty name for the root, or the crash states come out empty.
CrashModel::CrashModel(std::string root, const Tree& before) : root_(std::move(root)) {
    for (const auto& [name, entry] : before) {
        objects_.push_back({entry.folder, entry.content, entry.content, {}});
        names_[name] = static_cast<int>(objects_.size() - 1);
    }
    durable_ = names_;
}

// The name under which the model knows a path: "" for the root, "/" for a path outside it.
// Normalising is done on the text alone, so "/r/d/../a" becomes "a" for the root /r, without
// following links.
std::string CrashModel::relative(const std::string& absolute) const {
    std::string path = fs::path(absolute).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    if (path == root_) {
        return "";
    }
    // The slash after the root keeps "/r2/a" from counting as inside "/r".
    if (!path.starts_with(root_ + "/")) {
        return "/";  // outside the root: not modelled
    }
    return path.substr(root_.size() + 1);
}

std::string CrashModel::fdPath(pid_t pid, int fd) const {
    const auto it = openPaths_.find({pid, fd});
    return it == openPaths_.end() ? std::string() : it->second;
}

// The absolute path a call names through a folder descriptor and a path
// argument (a path through /proc/self/fd taken as the descriptor's folder).
std::string CrashModel::resolve(const StraceCall& call, std::size_t dirArgument,
                                std::size_t pathArgument) const {
    // Without a usable path argument the answer is "/", which relative() maps to "outside the
    // root", so callers ignore the call.
    if (pathArgument >= call.arguments.size() || !call.arguments[pathArgument].bytes) {
        return "/";
    }
    std::string path = *call.arguments[pathArgument].bytes;
    for (const std::string& prefix :
         {std::string("/proc/self/fd/"), "/proc/" + std::to_string(call.pid) + "/fd/"}) {
        if (path.starts_with(prefix)) {
            const std::string rest = path.substr(prefix.size());
            const auto slash = rest.find('/');
            // With descriptor 5 open on /r/d, "/proc/self/fd/5/x" becomes "/r/d/x"; a path that
            // ends at the number is the folder itself.
            const std::string folder = fdPath(call.pid, std::atoi(rest.substr(0, slash).c_str()));
            return folder + (slash == std::string::npos ? "" : rest.substr(slash));
        }
    }
    if (path.starts_with("/")) {
        return path;
    }
    std::string folder;
    // kNoFolder is larger than any argument count, so calls without a folder descriptor fail this
    // test and no argument is mistaken for one.
    if (dirArgument < call.arguments.size() && call.arguments[dirArgument].path) {
        folder = *call.arguments[dirArgument].path;
    }
    return folder + "/" + path;
}

int CrashModel::objectOf(const StraceCall& call, std::size_t argument) const {
    if (argument >= call.arguments.size() || !call.arguments[argument].fd) {
        return -1;
    }
    // The record of the open comes first, because the file may have been renamed or removed since:
    // after .t is renamed to a, its descriptor still writes to the same object. The printed path
    // serves only for descriptors without a record, and -1 means the object is not known.
    const auto open = open_.find({call.pid, *call.arguments[argument].fd});
    if (open != open_.end()) {
        return open->second.object;
    }
    if (!call.arguments[argument].path) {
        return -1;
    }
    const auto name = names_.find(relative(*call.arguments[argument].path));
    return name == names_.end() ? -1 : name->second;
}

void CrashModel::write(int object, std::size_t offset, const std::string& data) {
    Object& o = objects_[static_cast<std::size_t>(object)];
    // The running program sees the data at once; the durable content stays as it was and the write
    // waits in `pending` until the file is synced.
    applyContent(o.current, offset, data, false);
    o.pending.push_back({false, offset, data});
}

// Applies the change to the running view and queues it under the folder whose sync will make it
// durable. The queue keeps the order of the calls, which the prefixes in stateFor() rely on.
void CrashModel::changeName(NameChange change) {
    switch (change.op) {
        case NameOp::Create:
            names_[change.to] = change.object;
            break;
        case NameOp::Remove:
            names_.erase(change.from);
            break;
        case NameOp::Rename:
            moveNames(names_, change.from, change.to);
            break;
        case NameOp::Exchange:
            std::swap(names_[change.from], names_[change.to]);
            break;
    }
    pendingNames_.push_back(std::move(change));
}

// A file's sync covers its content only: its name stays pending until its folder is synced. A
// folder's sync covers names only, not the content of the files they lead to.
void CrashModel::sync(int object, const std::string& name) {
    Object& o = objects_[static_cast<std::size_t>(object)];
    if (!o.folder) {
        o.durable = o.current;
        o.pending.clear();
        return;
    }
    // A folder's sync makes its pending name changes durable.
    std::size_t last = 0;
    for (std::size_t i = 0; i < pendingNames_.size(); ++i) {
        if (pendingNames_[i].folder == name) {
            last = i + 1;
        }
    }
    // Changes of other folders stay queued in their old order. With "d/x" and "y" created, syncing
    // "d" makes d/x durable and leaves y pending under the root.
    std::vector<NameChange> rest;
    for (std::size_t i = 0; i < pendingNames_.size(); ++i) {
        const NameChange& c = pendingNames_[i];
        if (i >= last || c.folder != name) {
            rest.push_back(c);
            continue;
        }
        if (c.op == NameOp::Create) {
            durable_[c.to] = c.object;
        } else if (c.op == NameOp::Remove) {
            durable_.erase(c.from);
        } else if (c.op == NameOp::Rename) {
            moveNames(durable_, c.from, c.to);
        } else {
            std::swap(durable_[c.from], durable_[c.to]);
        }
    }
    pendingNames_ = std::move(rest);
}

bool CrashModel::applyOpen(const StraceCall& call, std::size_t dirArgument,
                           std::size_t pathArgument, std::size_t flags) {
    if (call.result < 0) {
        return false;
    }
    const int fd = static_cast<int>(call.result);
    // The path strace prints with the returned descriptor is preferred; the arguments are used
    // when there is none.
    std::string absolute = call.resultPath.value_or(resolve(call, dirArgument, pathArgument));
    const bool deleted = absolute.ends_with(" (deleted)");
    if (deleted) {
        // Cuts off the 10 characters of " (deleted)", so that the name can be looked up like any
        // other.
        absolute.resize(absolute.size() - 10);
    }
    // Recorded for paths outside the root as well, so that a later path through /proc/self/fd can
    // be resolved.
    openPaths_[{call.pid, fd}] = absolute;
    const std::string name = relative(absolute);
    if (name == "/") {
        // Descriptor numbers are reused, so a record left under this number would send later
        // writes to the wrong object.
        open_.erase({call.pid, fd});
        return false;
    }
    const StraceArgument flagText =
        flags < call.arguments.size() ? call.arguments[flags] : StraceArgument{};
    bool changed = false;
    int object = -1;
    const auto it = names_.find(name);
    // Such a file has content but no name, so no name change is queued; a later linkat can give it
    // one.
    if (has(flagText, "O_TMPFILE")) {
        objects_.push_back({});
        object = static_cast<int>(objects_.size() - 1);
    } else if (it == names_.end()) {
        if (!has(flagText, "O_CREAT")) {
            // Not made by this call: a name removed meanwhile (a folder opened
            // through a descriptor of its deleted parent) or one outside the model.
            open_.erase({call.pid, fd});
            return false;
        }
        objects_.push_back({});
        object = static_cast<int>(objects_.size() - 1);
        // The object is added before the name that refers to it. Until the parent folder is
        // synced, a crash may lose this name even if the content has been synced.
        changeName({NameOp::Create, parentOf(name), "", name, object});
        changed = true;
    } else {
        object = it->second;
        // Emptying a file is a pending change like a write, so a crash may bring the old content
        // back. A file that is already empty adds no choice.
        if (has(flagText, "O_TRUNC") &&
            !objects_[static_cast<std::size_t>(object)].current.empty()) {
            objects_[static_cast<std::size_t>(object)].current.clear();
            objects_[static_cast<std::size_t>(object)].pending.push_back({true, 0, {}});
            changed = true;
        }
    }
    open_[{call.pid, fd}] = {object, 0, has(flagText, "O_APPEND")};
    return changed;
}

// Works out which bytes were written and where, then queues them. Failed and zero-length writes,
// folders and unknown objects change nothing.
bool CrashModel::applyWrite(const StraceCall& call) {
    if (call.result <= 0 || call.arguments.size() < 2) {
        return false;
    }
    const int object = objectOf(call, 0);
    if (object < 0 || objects_[static_cast<std::size_t>(object)].folder) {
        return false;
    }
    std::string data;
    if (call.name == "writev" || call.name == "pwritev" || call.name == "pwritev2") {
        const std::string& text = call.arguments[1].text;
        // The buffers are cut out of the printed text and joined in order; 10 is the length of
        // iov_base=" and the next quote ends the buffer.
        for (auto at = text.find("iov_base=\""); at != std::string::npos;
             at = text.find("iov_base=\"", at + 1)) {
            const auto end = text.find('"', at + 10);
            data += DecodeHex(text.substr(at + 10, end - at - 10));
        }
    } else if (call.arguments[1].bytes) {
        data = *call.arguments[1].bytes;
    }
    // After a short write only the bytes reported as written count: 5 bytes given with a result of
    // 3 leave the first 3.
    data.resize(std::min(data.size(), static_cast<std::size_t>(call.result)));
    const auto key = std::make_pair(call.pid, *call.arguments[0].fd);
    // This also makes a record for a descriptor whose object was found by path alone, so that its
    // position is followed from here on.
    OpenFile& file = open_[key];
    file.object = object;
    std::size_t offset = file.position;
    if (call.name == "pwrite64" || call.name == "pwritev" || call.name == "pwritev2") {
        // The offset is the last argument of pwrite64 and pwritev, but pwritev2 has its flags
        // after it, so there the fourth argument is read.
        offset = static_cast<std::size_t>(std::atoll(call.arguments.back().text.c_str()));
        if (call.name == "pwritev2") {
            offset = static_cast<std::size_t>(std::atoll(call.arguments[3].text.c_str()));
        }
    } else if (file.append) {
        // Appending goes to the end of the content as it is now, whatever the position: "new"
        // appended to "old" lands at offset 3.
        offset = objects_[static_cast<std::size_t>(object)].current.size();
    }
    write(object, offset, data);
    // The calls that carry their own offset leave the descriptor's position alone.
    if (call.name == "write" || call.name == "writev") {
        file.position = offset + data.size();
    }
    return true;
}

bool CrashModel::applyRename(const StraceCall& call, std::size_t fromFolder, std::size_t from,
                             std::size_t toFolder, std::size_t to, std::size_t flags) {
    if (call.result != 0) {
        return false;
    }
    const std::string source = relative(resolve(call, fromFolder, from));
    const std::string target = relative(resolve(call, toFolder, to));
    if (source == "/" || target == "/" || !names_.contains(source)) {
        return false;
    }
    const bool exchange = flags < call.arguments.size() && has(call.arguments[flags], "EXCHANGE");
    if (exchange) {
        changeName({NameOp::Exchange, parentOf(target), source, target, -1});
    } else {
        // Filed under the target's folder: for a move from d/x to e/x it is a sync of e that makes
        // it durable.
        changeName({NameOp::Rename, parentOf(target), source, target, names_[source]});
    }
    return true;
}

bool CrashModel::applyRemove(const StraceCall& call, std::size_t dirArgument,
                             std::size_t pathArgument) {
    if (call.result != 0) {
        return false;
    }
    const std::string name = relative(resolve(call, dirArgument, pathArgument));
    if (name == "/" || !names_.contains(name)) {
        return false;
    }
    // Only the name goes. The object stays, so an open descriptor can still write to it and a
    // crash state can bring the name back.
    changeName({NameOp::Remove, parentOf(name), name, "", -1});
    return true;
}

bool CrashModel::applyMakeFolder(const StraceCall& call, std::size_t dirArgument,
                                 std::size_t pathArgument) {
    if (call.result != 0) {
        return false;
    }
    const std::string name = relative(resolve(call, dirArgument, pathArgument));
    if (name == "/") {
        return false;
    }
    objects_.push_back({true, {}, {}, {}});
    changeName({NameOp::Create, parentOf(name), "", name, static_cast<int>(objects_.size() - 1)});
    return true;
}

// Expects the arguments as linkat has them: folder and path of the source, folder and path of the
// target, flags.
bool CrashModel::applyLink(const StraceCall& call) {
    if (call.result != 0 || call.arguments.size() < 4) {
        return false;
    }
    const std::string target = relative(resolve(call, 2, 3));
    if (target == "/") {
        return false;
    }
    int object = -1;
    // With AT_EMPTY_PATH the first argument is the file itself and not a folder, which is how a
    // file without a name gets one.
    if (call.arguments.size() > 4 && has(call.arguments[4], "AT_EMPTY_PATH")) {
        object = objectOf(call, 0);
    } else {
        const auto it = names_.find(relative(resolve(call, 0, 1)));
        object = it == names_.end() ? -1 : it->second;
    }
    if (object < 0) {
        return false;
    }
    // The new name shares the object, so later writes show under both names.
    changeName({NameOp::Create, parentOf(target), "", target, object});
    return true;
}

// Passes a call on with the places of its folder, path and flag arguments. True means that it
// queued a change or synced an object; lseek, close and calls that are not modelled give false.
bool CrashModel::apply(const StraceCall& call) {
    const std::string& n = call.name;
    if (n == "openat" || n == "openat2") {
        return applyOpen(call, 0, 1, 2);
    }
    if (n == "open") {
        return applyOpen(call, kNoFolder, 0, 1);
    }
    if (n == "write" || n == "pwrite64" || n == "writev" || n == "pwritev" || n == "pwritev2") {
        return applyWrite(call);
    }
    if (n == "ftruncate" && call.result == 0 && call.arguments.size() == 2) {
        const int object = objectOf(call, 0);
        if (object < 0) {
            return false;
        }
        const auto length = static_cast<std::size_t>(std::atoll(call.arguments[1].text.c_str()));
        Object& o = objects_[static_cast<std::size_t>(object)];
        o.current.resize(length);
        // A change of length is queued with the new length as its offset, so it keeps its place
        // among the pending writes.
        o.pending.push_back({true, length, {}});
        return true;
    }
    if (n == "lseek" && call.result >= 0 && call.arguments[0].fd) {
        auto it = open_.find({call.pid, *call.arguments[0].fd});
        if (it != open_.end()) {
            // The result of lseek is the new position from the start of the file, so the kind of
            // seek need not be read.
            it->second.position = static_cast<std::size_t>(call.result);
        }
        return false;
    }
    if ((n == "fsync" || n == "fdatasync") && call.result == 0) {
        const int object = objectOf(call, 0);
        // The path is needed as well as the object, because a folder's pending changes are filed
        // under its name.
        if (object >= 0 && call.arguments[0].path) {
            sync(object, relative(*call.arguments[0].path));
            return true;
        }
        return false;
    }
    if (n == "close" && call.arguments.size() == 1 && call.arguments[0].fd) {
        // Closing makes nothing durable: the file's writes stay pending, and only the descriptor's
        // records go.
        open_.erase({call.pid, *call.arguments[0].fd});
        openPaths_.erase({call.pid, *call.arguments[0].fd});
        return false;
    }
    if (n == "rename") {
        return applyRename(call, kNoFolder, 0, kNoFolder, 1, kNoFolder);
    }
    if (n == "renameat" || n == "renameat2") {
        return applyRename(call, 0, 1, 2, 3, 4);
    }
    if (n == "unlink" || n == "rmdir") {
        return applyRemove(call, kNoFolder, 0);
    }
    if (n == "unlinkat") {
        return applyRemove(call, 0, 1);
    }
    if (n == "mkdir") {
        return applyMakeFolder(call, kNoFolder, 0);
    }
    if (n == "mkdirat") {
        return applyMakeFolder(call, 0, 1);
    }
    if (n == "link") {
        StraceCall asLinkat = call;
        // Two blank folder arguments turn (old, new) into (blank, old, blank, new), the layout
        // applyLink reads.
        asLinkat.arguments.insert(asLinkat.arguments.begin(), StraceArgument{});
        asLinkat.arguments.insert(asLinkat.arguments.begin() + 2, StraceArgument{});
        return applyLink(asLinkat);
    }
    if (n == "linkat") {
        return applyLink(call);
    }
    return false;
}

Tree CrashModel::current() const {
    Tree tree;
    for (const auto& [name, object] : names_) {
        const Object& o = objects_[static_cast<std::size_t>(object)];
        tree[name] = Entry{o.folder, o.folder ? std::string() : o.current};
    }
    return tree;
}

std::optional<std::string> CrashModel::currentContent(const std::string& path) const {
    const auto it = names_.find(path);
    if (it == names_.end()) {
        return std::nullopt;
    }
    return objects_[static_cast<std::size_t>(it->second)].current;
}

// What is certain to survive: the name must be durable, and the content is that of the last sync.
// A new file that was synced itself, but not its folder, gives nullopt.
std::optional<std::string> CrashModel::durableContent(const std::string& path) const {
    const auto it = durable_.find(path);
    if (it == durable_.end()) {
        return std::nullopt;
    }
    return objects_[static_cast<std::size_t>(it->second)].durable;
}

// The state with the first `folderLevels[f]` pending name changes of each
// folder f and the first `objectLevels[o]` pending writes of each object o.
Tree CrashModel::stateFor(const std::map<std::string, std::size_t>& folderLevels,
                          const std::map<int, std::size_t>& objectLevels) const {
    std::map<std::string, int> names = durable_;
    std::map<std::string, std::size_t> seen;
    for (const NameChange& c : pendingNames_) {
        const auto level = folderLevels.find(c.folder);
        // Skipped changes are counted too, so what remains is a prefix. With .t created and then
        // renamed to a, level 1 keeps the creation alone; a folder without an entry keeps none.
        if (seen[c.folder]++ >= (level == folderLevels.end() ? 0 : level->second)) {
            continue;
        }
        if (c.op == NameOp::Create) {
            names[c.to] = c.object;
        } else if (c.op == NameOp::Remove) {
            names.erase(c.from);
        } else if (c.op == NameOp::Rename) {
            moveNames(names, c.from, c.to);
        } else {
            std::swap(names[c.from], names[c.to]);
        }
    }
    Tree tree;
    for (const auto& [name, object] : names) {
        // A name whose folder did not survive did not either.
        if (!name.empty() && !tree.contains(parentOf(name))) {
            // Sorted order puts a folder before its contents, so the parent has already been
            // decided here, and dropping it drops everything below.
            continue;
        }
        const Object& o = objects_[static_cast<std::size_t>(object)];
        if (!o.folder && name.empty()) {
            continue;
        }
        std::string content = o.durable;
        const auto level = objectLevels.find(object);
        const std::size_t kept = level == objectLevels.end() ? 0 : level->second;
        // Pending writes are laid over the durable content in call order: with "x" and "y" written
        // to a new file, levels 0, 1 and 2 give "", "x" and "xy".
        for (std::size_t i = 0; i < kept && i < o.pending.size(); ++i) {
            applyContent(content, o.pending[i].offset, o.pending[i].data, o.pending[i].truncate);
        }
        tree[name] = Entry{o.folder, o.folder ? std::string() : content};
    }
    return tree;
}

// Folders and files are independent dimensions, since a disk may keep a later change of one and
// lose an earlier change of another. `cap` decides between trying each combination and taking a
// sample.
std::vector<Tree> CrashModel::crashStates(std::size_t cap) const {
    // The choices: how many of each folder's name changes, of each file's writes.
    std::vector<std::pair<std::string, std::size_t>> folders;
    for (const NameChange& c : pendingNames_) {
        auto it = std::find_if(folders.begin(), folders.end(),
                               [&](const auto& f) { return f.first == c.folder; });
        if (it == folders.end()) {
            folders.emplace_back(c.folder, 1);
        } else {
            ++it->second;
        }
    }
    std::vector<std::pair<int, std::size_t>> files;
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        if (!objects_[i].pending.empty()) {
            files.emplace_back(static_cast<int>(i), objects_[i].pending.size());
        }
    }
    const std::size_t dimensions = folders.size() + files.size();
    // Dimensions are numbered with the folders first and the files after them; the choices below
    // use the same numbering.
    const auto levelsOf = [&](std::size_t d) {
        return d < folders.size() ? folders[d].second : files[d - folders.size()].second;
    };
    std::size_t product = 1;
    // n pending changes allow n + 1 levels, so 2 name changes and 3 writes make 3 * 4 = 12
    // combinations. The loop stops once the product passes the cap, before it can grow much
    // further.
    for (std::size_t d = 0; d < dimensions && product <= cap; ++d) {
        product *= levelsOf(d) + 1;
    }
    std::vector<std::vector<std::size_t>> choices;
    if (product <= cap) {
        std::vector<std::size_t> choice(dimensions, 0);
        for (std::size_t n = 0; n < product; ++n) {
            // Reads n as a number with a different base in each place: with levels up to 2 and 3,
            // n = 7 gives 7 % 3 = 1, then 2 % 4 = 2. With nothing pending the single empty choice
            // gives the durable tree.
            std::size_t rest = n;
            for (std::size_t d = 0; d < dimensions; ++d) {
                choice[d] = rest % (levelsOf(d) + 1);
                rest /= levelsOf(d) + 1;
            }
            choices.push_back(choice);
        }
    } else if (cap < 2) {
        // The two extremes only: everything pending lost, everything kept.
        choices.push_back(std::vector<std::size_t>(dimensions, 0));
        std::vector<std::size_t> all(dimensions, 0);
        for (std::size_t d = 0; d < dimensions; ++d) {
            all[d] = levelsOf(d);
        }
        choices.push_back(all);
    } else {
        // Too many combinations: starting from everything lost and from everything kept, one
        // dimension at a time runs through its levels. The number of choices then follows the sum
        // of the levels, not their product: 16 for levels up to 2 and 3, repeats included.
        for (const bool allKept : {false, true}) {
            std::vector<std::size_t> base(dimensions, 0);
            for (std::size_t d = 0; d < dimensions; ++d) {
                base[d] = allKept ? levelsOf(d) : 0;
            }
            choices.push_back(base);
            for (std::size_t d = 0; d < dimensions; ++d) {
                for (std::size_t l = 0; l <= levelsOf(d); ++l) {
                    std::vector<std::size_t> c = base;
                    c[d] = l;
                    choices.push_back(c);
                }
            }
        }
    }
    std::vector<Tree> states;
    std::set<std::string> seen;
    for (const auto& choice : choices) {
        std::map<std::string, std::size_t> folderLevels;
        std::map<int, std::size_t> objectLevels;
        for (std::size_t d = 0; d < dimensions; ++d) {
            if (d < folders.size()) {
                folderLevels[folders[d].first] = choice[d];
            } else {
                objectLevels[files[d - folders.size()].first] = choice[d];
            }
        }
        Tree state = stateFor(folderLevels, objectLevels);
        std::ostringstream key;
        for (const auto& [name, entry] : state) {
            // Different choices can lead to the same tree, for instance when a pending write
            // belongs to a file whose name was lost. The key holds a hash in place of the content,
            // and the zero bytes keep neighbouring fields apart.
            key << name << '\0' << entry.folder << std::hash<std::string>{}(entry.content) << '\0';
        }
        if (seen.insert(key.str()).second) {
            states.push_back(std::move(state));
        }
    }
    return states;
}

}  // namespace powerloss
