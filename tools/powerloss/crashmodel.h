#pragma once

// The files and folders under one root as a run changes them, replayed from
// its system calls, and the states a power loss after any call may leave, by
// the pessimistic rules of a journaling file system:
// - a write not yet synced may be lost; the writes to one file since its last
//   sync survive as a prefix of them (none, some, all);
// - a new name, a rename or a removal may be lost until its folder is synced;
//   those of one folder survive as a prefix of them, in their order;
// - what a sync made durable stays.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/powerloss/stracecall.h"

namespace powerloss {

// A tree of files and folders, paths relative to the root ("" is the root).
struct Entry {
    bool folder = false;
    std::string content;
    bool operator==(const Entry&) const = default;
};
using Tree = std::map<std::string, Entry>;

// Reads the tree under `root` (regular files and folders; links are skipped).
Tree ReadTree(const std::string& root);
// Makes `root` hold exactly `tree` (it is emptied first).
void WriteTree(const std::string& root, const Tree& tree);

class CrashModel {
public:
    // The root's content before the run: all of it durable.
    CrashModel(std::string root, const Tree& before);

    // Replays one call; true when it changed a file or folder under the root.
    bool apply(const StraceCall& call);

    // The distinct states a power loss now may leave, at most about `cap` of
    // them (beyond that, every choice alone against all-kept and all-lost; with
    // a cap below 2, only those two).
    std::vector<Tree> crashStates(std::size_t cap) const;
    // The tree as the running program sees it now.
    Tree current() const;
    // The content of `path` as the program sees it now (absent: no such file).
    std::optional<std::string> currentContent(const std::string& path) const;
    // The content of `path` that survives any power loss now (absent: none).
    std::optional<std::string> durableContent(const std::string& path) const;

private:
    struct DataOp {
        bool truncate = false;
        std::size_t offset = 0;
        std::string data;  // written at `offset`; for a truncate, empty
    };
    struct Object {
        bool folder = false;
        std::string durable;
        std::string current;
        std::vector<DataOp> pending;
    };
    enum class NameOp { Create, Remove, Rename, Exchange };
    struct NameChange {
        NameOp op;
        std::string folder;  // the folder whose sync makes it durable
        std::string from, to;
        int object = -1;
    };
    struct OpenFile {
        int object = -1;
        std::size_t position = 0;
        bool append = false;
    };

    std::string relative(const std::string& absolute) const;
    std::string resolve(const StraceCall& call, std::size_t dirArgument,
                        std::size_t pathArgument) const;
    std::string fdPath(pid_t pid, int fd) const;
    int objectOf(const StraceCall& call, std::size_t argument) const;
    void write(int object, std::size_t offset, const std::string& data);
    void changeName(NameChange change);
    void sync(int object, const std::string& name);
    bool applyOpen(const StraceCall& call, std::size_t dirArgument, std::size_t pathArgument,
                   std::size_t flags);
    bool applyWrite(const StraceCall& call);
    bool applyRename(const StraceCall& call, std::size_t fromFolder, std::size_t from,
                     std::size_t toFolder, std::size_t to, std::size_t flags);
    bool applyRemove(const StraceCall& call, std::size_t dirArgument, std::size_t pathArgument);
    bool applyMakeFolder(const StraceCall& call, std::size_t dirArgument, std::size_t pathArgument);
    bool applyLink(const StraceCall& call);
    Tree stateFor(const std::map<std::string, std::size_t>& folderLevels,
                  const std::map<int, std::size_t>& objectLevels) const;

    std::string root_;
    std::vector<Object> objects_;
    std::map<std::string, int> names_;    // as the program sees them
    std::map<std::string, int> durable_;  // as they survive a power loss
    std::vector<NameChange> pendingNames_;
    std::map<std::pair<pid_t, int>, OpenFile> open_;
    std::map<std::pair<pid_t, int>, std::string> openPaths_;
};

}  // namespace powerloss
