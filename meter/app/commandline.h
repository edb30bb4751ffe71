#pragma once

#include <string>
#include <vector>

namespace meter {

// What a `kronodex` command line asks for. Command words are taken in any letter
// case, as the original QUIT was.
struct CommandLine {
    enum class Command { Meter, Quit, Report, Status, History, Panel, Help, Version, Invalid };
    Command command = Command::Meter;
    std::vector<std::string> arguments;  // the words after `report` or `status`, for it
    std::string sessionId;               // `-session ID`: a desktop session restores the meter
    std::string error;                   // why the line is Invalid
    std::string platform = {};           // `-platform NAME`: the Qt platform of the windows
};

// Reads argv without touching anything. `--help`, `-h`, `--version` and `-V` win
// over the rest; an unknown option or word, or a word after `quit`, `history` or
// `panel`, is Invalid with the reason in `error`.
CommandLine ParseCommandLine(int argc, char** argv);

// The usage text `--help` prints, and the version text of `--version`.
const char* UsageText();
// What follows the one line that refuses a command line, as GNU tools say it.
const char* TryHelpText();
std::string VersionText();

}  // namespace meter
