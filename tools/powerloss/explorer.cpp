/*
 * Replays the traces through one crash model carried from phase to phase, so a phase starts from
 * what the one before left, synced or still pending. For each call that changes the root the
 * observer runs first; then each state the model offers is keyed and, if its key is new, handed to
 * the check. The keys are shared by all phases, so a state is checked and counted once, at the
 * first point that leaves it.
 */
#include "tools/powerloss/explorer.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace powerloss {

namespace {

// The map keeps the names sorted, so equal trees give equal keys; the zero byte, which no path can
// hold, parts the fields.
std::string keyOf(const Tree& state) {
    std::ostringstream key;
    for (const auto& [name, entry] : state) {
        key << name << '\0' << entry.folder << std::hash<std::string>{}(entry.content) << '\0';
    }
    return key.str();
}

// The call as a reader can take it in: its name and the paths it names.
std::string shortCall(const StraceCall& call) {
    std::string text = call.name + "(";
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
        const StraceArgument& a = call.arguments[i];
        text += i ? ", " : "";
        if (a.path) {
            text += *a.path;
        } else if (a.bytes) {
            // Twenty bytes given to pwrite64 show as "20 bytes"; given to a call without "write"
            // in its name they show in quotes.
            text += a.bytes->size() <= 80 && call.name.find("write") == std::string::npos
                        ? "\"" + *a.bytes + "\""
                        : std::to_string(a.bytes->size()) + " bytes";
        } else {
            text += a.text.substr(0, 60);
        }
    }
    return text + ")";
}

}  // namespace

Figures Explore(const std::string& root, const Tree& before, const std::vector<Phase>& phases,
                std::size_t cap, const StateCheck& check, const Observer& observe) {
    Figures figures;
    CrashModel model(root, before);
    std::set<std::string> seen;
    for (const Phase& phase : phases) {
        std::ifstream trace(phase.traceFile);
        StraceReader reader;
        std::size_t number = 0;
        for (std::string line; std::getline(trace, line);) {
            const auto call = reader.line(line);
            if (!call) {
                continue;
            }
            ++number;
            if (!model.apply(*call)) {
                continue;
            }
            // The meter's check accepts only settings contents gathered here, so this must come
            // before the states of the same call are checked.
            if (observe) {
                observe(phase, model);
            }
            ++figures.points;
            const std::string text = shortCall(*call);
            const CrashPoint point{phase, number, text, model};
            for (const Tree& state : model.crashStates(cap)) {
                if (!seen.insert(keyOf(state)).second) {
                    continue;
                }
                ++figures.states;
                const std::string failure = check(point, state);
                if (failure.empty()) {
                    ++figures.held;
                } else {
                    // Later lines of a failure may quote whole files, so only the first one groups
                    // the states.
                    const std::string kind =
                        phase.name + ": " + failure.substr(0, failure.find('\n'));
                    if (const char* log = std::getenv("POWERLOSS_LOG")) {
                        std::ofstream(log, std::ios::app) << phase.name << " after call " << number
                                                          << " " << text << ": " << failure << "\n";
                    }
                    Figures::Failure& f = figures.failures[kind];
                    if (f.states++ == 0) {
                        f.first = "power lost after call " + std::to_string(number) + " " + text +
                                  ": " + failure;
                    }
                }
            }
        }
    }
    return figures;
}

}  // namespace powerloss
