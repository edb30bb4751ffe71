#pragma once

// Replays the traces of a run's phases over the root's content before it, and
// checks every distinct state a power loss after any of its file calls may
// leave.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/powerloss/crashmodel.h"

namespace powerloss {

struct Phase {
    std::string name;       // "install", "session", ...
    std::string traceFile;  // strace output of the phase's programs
};

// What a check sees of one crash point: the phase, the call after which the
// power went, and the model as it stood (for what was durable then).
struct CrashPoint {
    const Phase& phase;
    std::size_t call;  // its number in the phase's trace, from 1
    const std::string& callText;
    const CrashModel& model;
};

// Empty when the state holds, else what fails.
using StateCheck = std::function<std::string(const CrashPoint&, const Tree& state)>;
// Called after each call that changed the root, before its states are checked.
using Observer = std::function<void(const Phase&, const CrashModel&)>;

struct Figures {
    std::size_t points = 0;  // calls after which the power may go
    std::size_t states = 0;  // distinct crash states checked
    std::size_t held = 0;
    // Each kind of failure (its phase and first line) with how many states
    // show it and the first of them, described.
    struct Failure {
        std::size_t states = 0;
        std::string first;
    };
    std::map<std::string, Failure> failures;
};

Figures Explore(const std::string& root, const Tree& before, const std::vector<Phase>& phases,
                std::size_t cap, const StateCheck& check, const Observer& observe = {});

}  // namespace powerloss
