/*
 * Turns the program's arguments into one CommandLine value and supplies the help and version
 * texts; it neither prints nor runs anything. Parsing goes in stages: a leading report or status
 * hands over the rest unread, then help and version are looked for anywhere, and only then is each
 * word checked in order. A bad command line comes back as Command::Invalid with the reason in
 * error, so the caller must look at command before using the other fields.
 */
#include "meter/app/commandline.h"

#include <string_view>

#include "platform/asciitext.h"

namespace meter {

namespace {

// The parser does not read this text, so a command or option changed there must be changed here
// too. The -session option is accepted but not listed.
constexpr const char* kUsage =
    "Usage: kronodex [COMMAND]\n"
    "A connection-time meter for a monthly allowance of connected hours.\n"
    "Without a command the meter starts; one runs per user.\n"
    "\n"
    "Commands (in any letter case):\n"
    "  quit          make the running meter log off, save its counters and exit\n"
    "  report ...    print the billing period's usage (see: kronodex report --help)\n"
    "  history       open the history window\n"
    "  status ...    one line of the meter's figures for a status bar\n"
    "                (see: kronodex status --help)\n"
    "  panel         open the running meter's control panel\n"
    "\n"
    "Options:\n"
    "  -h, --help    print this help and exit\n"
    "  -V, --version print the version and exit\n"
    "  -platform NAME  the Qt platform of the windows (xcb, wayland), as\n"
    "                QT_QPA_PLATFORM chooses it; without either, on a Wayland\n"
    "                desktop with an X display (Xwayland) the windows use X,\n"
    "                where the readout keeps its corner and stays on top\n"
    "\n"
    "Exit status: 0 done (also when a meter runs already); 1 the meter cannot\n"
    "start, or `quit` or `panel` found no meter, or it did not end; 2 a bad\n"
    "command line.\n"
    "See kronodex(1).\n";

using Command = CommandLine::Command;

// Starts from a new CommandLine, so nothing parsed before the error reaches the caller.
CommandLine invalid(std::string reason) {
    CommandLine line;
    line.command = Command::Invalid;
    line.error = std::move(reason);
    return line;
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
    // Skips the program name; with argc 0 both ends are argv and the list is empty.
    std::vector<std::string_view> words(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    // The report and the status line read their own options, --help among them.
    const std::string first = words.empty() ? "" : platform::upperCased(std::string(words[0]));
    // Only the first word counts here: "-platform xcb report" goes on to the loop below and ends
    // as unknown command 'report'.
    if (first == "REPORT" || first == "STATUS") {
        CommandLine line;
        line.command = first == "REPORT" ? Command::Report : Command::Status;
        line.arguments.assign(words.begin() + 1, words.end());
        return line;
    }
    // This pass runs before any checking, so "bogus --help" still gives help. If both help and
    // version are asked for, the earlier word wins.
    for (const auto word : words) {
        if (word == "--help" || word == "-h") {
            return {Command::Help, {}, {}, {}};
        }
        if (word == "--version" || word == "-V") {
            return {Command::Version, {}, {}, {}};
        }
    }
    // Nothing below assigns Command::Meter, so a start without a command relies on it being the
    // default.
    CommandLine line;
    bool commandSeen = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        // Qt's session management restarts the program with "-session ID".
        if (word == "-session" || word == "--session" || word.starts_with("--session=")) {
            if (word.starts_with("--session=")) {
                line.sessionId = word.substr(10);
            } else if (i + 1 < words.size()) {
                // Takes the next word whatever it looks like, even one with a leading dash; the
                // increment keeps the loop from reading it again.
                line.sessionId = words[++i];
            } else {
                return invalid("option '" + std::string(word) + "' needs a value");
            }
            if (line.sessionId.empty()) {
                return invalid("option '-session' needs a value");
            }
            continue;
        }
        // Qt's own option, for the meter and the history window.
        if (word == "-platform" || word == "--platform" || word.starts_with("--platform=")) {
            if (word.starts_with("--platform=")) {
                line.platform = word.substr(11);
            } else if (i + 1 < words.size()) {
                line.platform = words[++i];
            }
            if (line.platform.empty()) {
                return invalid("option '-platform' needs a value");
            }
            continue;
        }
        // A lone "-" is not an option and falls through to be refused as an unknown command.
        if (word.starts_with("-") && word.size() > 1) {
            // Bare --help and --version have already returned, so a match here means a value was
            // attached, as in "--help=x".
            const std::string name(word.substr(0, word.find('=')));
            if (name == "--help" || name == "--version") {
                return invalid("option '" + name + "' takes no value");
            }
            return invalid("unknown option '" + std::string(word) + "'");
        }
        // Tested before the word is looked up, so in "quit panel" the complaint is about an
        // unexpected argument.
        if (commandSeen) {
            return invalid("unexpected argument '" + std::string(word) + "'");
        }
        const std::string upper = platform::upperCased(std::string(word));
        if (upper == "QUIT") {
            line.command = Command::Quit;
        } else if (upper == "HISTORY") {
            line.command = Command::History;
        } else if (upper == "PANEL") {
            line.command = Command::Panel;
        } else {
            return invalid("unknown command '" + std::string(word) + "'");
        }
        commandSeen = true;
    }
    // These checks wait for the end of the loop because an option may stand before or after its
    // command.
    if (line.command != Command::Meter && !line.sessionId.empty()) {
        return invalid("option '-session' belongs to the meter's start only");
    }
    if ((line.command == Command::Quit || line.command == Command::Panel) &&
        !line.platform.empty()) {
        return invalid("option '-platform' belongs to the meter and the history window");
    }
    return line;
}

const char* TryHelpText() {
    return "Try 'kronodex --help' for more information.\n";
}

const char* UsageText() {
    return kUsage;
}

std::string VersionText() {
    return std::string("kronodex ") + KRONODEX_VERSION_TEXT +
           "\nCopyright (c) 2026 The Kronodex developers.\n"
           "Released under the MIT licence: see /usr/share/doc/kronodex/copyright.\n";
}

}  // namespace meter
