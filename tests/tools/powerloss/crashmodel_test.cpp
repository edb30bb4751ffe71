// The rules the power-loss model builds crash states by, each on a trace of a
// few calls as strace prints them.
#include "tools/powerloss/crashmodel.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using powerloss::CrashModel;
using powerloss::StraceReader;
using powerloss::Tree;

// The bytes as `strace -xx` escapes them.
std::string Hex(const std::string& text) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        // The byte is made unsigned before the shift, as a negative char would index outside the
        // digits. 'a' (0x61) comes out as \x61.
        const auto byte = static_cast<unsigned char>(c);
        out += "\\x";
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}
// A descriptor followed by its path in angle brackets, as strace -y prints it; the model falls
// back on that path when it has no record of the open.
std::string Fd(int fd, const std::string& path) {
    return std::to_string(fd) + "<" + Hex(path) + ">";
}
std::string Str(const std::string& text) {
    return "\"" + Hex(text) + "\"";
}

// Calls of process 7 on the root /r.
const std::string kRoot = "/r";
// The mode is printed even for opens without O_CREAT, which does no harm: the model reads the
// flags from the third argument and ignores the fourth. The number in the result ties later Write
// and Sync lines to this file.
std::string Create(int fd, const std::string& name, const char* flags = "O_WRONLY|O_CREAT") {
    return "7 openat(AT_FDCWD<" + Hex(kRoot) + ">, " + Str(kRoot + "/" + name) + ", " + flags +
           ", 0600) = " + Fd(fd, kRoot + "/" + name);
}
// The result equals the length of the data, so this is a complete write; with a smaller result the
// model would keep just that many bytes.
std::string Write(int fd, const std::string& name, const std::string& data) {
    return "7 write(" + Fd(fd, kRoot + "/" + name) + ", " + Str(data) + ", " +
           std::to_string(data.size()) + ") = " + std::to_string(data.size());
}
// An empty name stands for the root folder itself, whose sync makes the pending names in it
// durable.
std::string Sync(int fd, const std::string& name) {
    return "7 fsync(" + Fd(fd, name.empty() ? kRoot : kRoot + "/" + name) + ") = 0";
}
std::string OpenRoot(int fd) {
    return "7 openat(AT_FDCWD<" + Hex(kRoot) + ">, " + Str(kRoot) +
           ", O_RDONLY|O_DIRECTORY) = " + Fd(fd, kRoot);
}
std::string Rename(const std::string& from, const std::string& to) {
    return "7 rename(" + Str(kRoot + "/" + from) + ", " + Str(kRoot + "/" + to) + ") = 0";
}
// The flag is the fifth argument, where the model looks for EXCHANGE; without it the call would
// count as a plain rename that replaces the target.
std::string Exchange(const std::string& from, const std::string& to) {
    return "7 renameat2(AT_FDCWD<" + Hex(kRoot) + ">, " + Str(kRoot + "/" + from) + ", AT_FDCWD<" +
           Hex(kRoot) + ">, " + Str(kRoot + "/" + to) + ", RENAME_EXCHANGE) = 0";
}
std::string Unlink(const std::string& name) {
    return "7 unlink(" + Str(kRoot + "/" + name) + ") = 0";
}

TEST(CrashModel, StatesFollowTheRulesOfAPowerLoss) {
    struct Case {
        const char* what;
        bool fileBefore;  // "a" holds "old" before the calls
        std::vector<std::string> calls;
        std::set<std::string> contents;  // of "a" in the crash states; "-" for none
    };
    const Case cases[] = {
        {"an unsynced append may be lost",
         true,
         {Create(3, "a", "O_WRONLY|O_APPEND"), Write(3, "a", "new")},
         {"old", "oldnew"}},
        {"a synced append stays",
         true,
         {Create(3, "a", "O_WRONLY|O_APPEND"), Write(3, "a", "new"), Sync(3, "a")},
         {"oldnew"}},
        {"writes survive as a prefix",
         false,
         {Create(3, "a"), Write(3, "a", "x"), Write(3, "a", "y"), OpenRoot(4), Sync(4, "")},
         {"", "x", "xy"}},
        {"a new file's name may be lost until its folder is synced",
         false,
         {Create(3, "a"), Write(3, "a", "new"), Sync(3, "a")},
         {"-", "new"}},
        {"a new file whose folder is synced stays",
         false,
         {Create(3, "a"), Write(3, "a", "new"), Sync(3, "a"), OpenRoot(4), Sync(4, "")},
         {"new"}},
        {"a rename of synced content: old or new until the folder is synced",
         true,
         {Create(3, ".t"), Write(3, ".t", "new"), Sync(3, ".t"), Rename(".t", "a")},
         {"old", "new"}},
        {"a rename whose folder is synced stays",
         true,
         {Create(3, ".t"), Write(3, ".t", "new"), Sync(3, ".t"), Rename(".t", "a"), OpenRoot(4),
          Sync(4, "")},
         {"new"}},
        {"a rename of unsynced content may leave it empty",
         true,
         {Create(3, ".t"), Write(3, ".t", "new"), Rename(".t", "a"), OpenRoot(4), Sync(4, "")},
         {"", "new"}},
        {"an exchange: old or new",
         true,
         {Create(3, ".t"), Write(3, ".t", "new"), Sync(3, ".t"), Exchange(".t", "a")},
         {"old", "new"}},
        {"a removal may be lost until the folder is synced", true, {Unlink("a")}, {"-", "old"}},
        {"an open without O_CREAT makes no name (a folder opened through its deleted parent)",
         true,
         {Unlink("a"), OpenRoot(4), Sync(4, ""), Create(3, "a", "O_RDONLY|O_DIRECTORY")},
         {"-"}},
    };
    for (const Case& c : cases) {
        // The empty name is the root folder. A crash state drops a name whose parent is not in it,
        // so without this entry no file would survive.
        Tree before = {{"", {true, {}}}};
        if (c.fileBefore) {
            before["a"] = {false, "old"};
        }
        // Each case starts with a new model and reader, because the cases reuse descriptors 3 and
        // 4.
        CrashModel model(kRoot, before);
        StraceReader reader;
        for (const std::string& line : c.calls) {
            const auto call = reader.line(line);
            ASSERT_TRUE(call) << c.what << ": " << line;
            model.apply(*call);
        }
        // A set of contents, not a count of states: renaming synced content gives three states (a
        // old; a old beside .t; a new) but just the two contents "old" and "new".
        std::set<std::string> contents;
        // No case leaves more than two changes pending, so 64 is well above the number of
        // combinations and each of them is built.
        for (const Tree& state : model.crashStates(64)) {
            const auto a = state.find("a");
            contents.insert(a == state.end() ? "-" : a->second.content);
        }
        EXPECT_EQ(contents, c.contents) << c.what;
    }
}

// A call another process interrupted comes in two halves; a signal is no call.
TEST(StraceReader, JoinsInterruptedCallsAndSkipsSignals) {
    StraceReader reader;
    // The first half carries the arguments but no result, so the reader has no call to return yet.
    EXPECT_FALSE(
        reader.line("7 write(" + Fd(3, "/r/a") + ", " + Str("ab") + ", 2 <unfinished ...>"));
    // These lines of process 8 fall between the two halves of process 7's call and must not
    // disturb the half that is waiting.
    EXPECT_FALSE(reader.line("8 --- SIGTERM {si_signo=SIGTERM} ---"));
    EXPECT_FALSE(reader.line("8 +++ exited with 0 +++"));
    const auto call = reader.line("7 <... write resumed>) = 2");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->name, "write");
    EXPECT_EQ(call->result, 2);
    // The arguments come from the first half and the result from the second, so both must have
    // been joined.
    ASSERT_EQ(call->arguments.size(), 3u);
    EXPECT_EQ(call->arguments[0].path, "/r/a");
    EXPECT_EQ(call->arguments[1].bytes, "ab");
}

}  // namespace
