#pragma once

// One system call as `strace -f -y -xx` prints it: every string and every path
// annotation hex-escaped, so that commas, quotes and brackets in the program's
// data never reach the parser.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace powerloss {

struct StraceArgument {
    std::string text;                  // as printed (undecoded)
    std::optional<std::string> bytes;  // a string argument, decoded
    std::optional<int> fd;             // a descriptor argument (AT_FDCWD is -100)
    std::optional<std::string> path;   // the annotation of a descriptor, decoded
};

struct StraceCall {
    pid_t pid = 0;
    std::string name;
    std::vector<StraceArgument> arguments;
    long long result = -1;
    std::optional<std::string> resultPath;  // the annotation of a returned descriptor
};

// Joins the halves of calls that other processes interrupted ("<unfinished
// ...>" and "<... resumed>") and parses each whole line.
class StraceReader {
public:
    // The call on this line, once it is whole; nothing for signals, exits and
    // lines that are not calls.
    std::optional<StraceCall> line(const std::string& text);

private:
    std::vector<std::pair<pid_t, std::string>> unfinished_;
};

// "\x41\x42" → "AB".
std::string DecodeHex(const std::string& escaped);

}  // namespace powerloss
