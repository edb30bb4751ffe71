// kx_powerloss meter --kronodex BIN --faketime LIB [--short] [--work DIR]
// kx_powerloss setup --disk DIR [--short] [--work DIR]
//
// --short: one backup in the meter's session, and at each crash point only the
// states with everything pending lost and with everything kept.
//
// Records the file calls of a run of the meter or the installer (strace),
// builds every state a power loss after any of them may leave (see
// crashmodel.h), starts the program on each and checks what must hold. Prints
// the crash points, the distinct crash states and how many hold, and the first
// failures; the status is 0 when every state holds, 1 when one does not, 2 for
// a bad command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/powerloss/scenarios.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: kx_powerloss meter --kronodex BIN --faketime LIB [--short] [--work DIR]\n"
                 "       kx_powerloss setup --disk DIR [--short] [--work DIR]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return usage();
    }
    const std::string scenario = argv[1];
    powerloss::ScenarioOptions options;
    options.work = "powerloss-work";
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--short") {
            options.backups = 1;
            options.cap = 1;
        } else if (a == "--kronodex" && hasValue) {
            options.kronodex = argv[++i];
        } else if (a == "--faketime" && hasValue) {
            options.faketime = argv[++i];
        } else if (a == "--disk" && hasValue) {
            options.disk = argv[++i];
        } else if (a == "--work" && hasValue) {
            options.work = argv[++i];
        } else {
            return usage();
        }
    }
    powerloss::Figures figures;
    if (scenario == "meter" && !options.kronodex.empty() && !options.faketime.empty()) {
        figures = powerloss::RunMeterScenario(options);
    } else if (scenario == "setup" && !options.disk.empty()) {
        figures = powerloss::RunSetupScenario(options);
    } else {
        return usage();
    }
    std::printf("%s: %zu crash points, %zu crash states, %zu hold\n", scenario.c_str(),
                figures.points, figures.states, figures.held);
    for (const auto& [kind, failure] : figures.failures) {
        std::printf("FAILS in %zu states: %s\n  first: %s\n", failure.states, kind.c_str(),
                    failure.first.c_str());
    }
    return figures.failures.empty() && figures.states > 0 ? 0 : 1;
}
