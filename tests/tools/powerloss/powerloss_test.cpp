// kx_powerloss on a short run of the meter and of the installer: it finds
// crash points and states, and every state keeps what must hold, apart from the
// kinds of failure listed here, which are known and reported to the code's
// owners (any other kind fails the test).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <regex>
#include <set>
#include <string>

#include "tests/support/tempdir.h"

#ifdef KX_POWERLOSS
namespace {

struct ToolRun {
    int status = -1;
    std::string out;
};

ToolRun RunTool(const std::string& arguments) {
    ToolRun run;
    const std::string command = std::string(KX_POWERLOSS) + " " + arguments + " 2>&1";
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            run.out.append(buffer, got);
        }
        const int rc = ::pclose(pipe);
        run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    return run;
}

// The kinds of failure the run reports ("phase: what").
std::set<std::string> FailureKinds(const std::string& out) {
    static const std::regex kind("FAILS in \\d+ states: ([^\\n]*)");
    std::set<std::string> kinds;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), kind); it != std::sregex_iterator();
         ++it) {
        std::string k = (*it)[1];
        kinds.insert(k.substr(0, k.find(':', k.find(':') + 1)));
    }
    return kinds;
}

// Runs the tool, checks its figures, and that it reports no kind of failure
// but the `known` ones.
void ExpectOnlyKnownFailures(const std::string& scenario, const std::string& arguments,
                             const std::set<std::string>& known) {
    testsupport::TempDir dir;
    const ToolRun run = RunTool(scenario + " --short " + arguments + " --work '" +
                                (dir.path() / "work").string() + "'");
    std::smatch figures;
    ASSERT_TRUE(std::regex_search(
        run.out, figures,
        std::regex(scenario + ": (\\d+) crash points, (\\d+) crash states, (\\d+) hold")))
        << run.out;
    EXPECT_GT(std::stoi(figures[1]), 10);
    EXPECT_GT(std::stoi(figures[2]), 10);
    EXPECT_GT(std::stoi(figures[3]), 0);
    for (const std::string& kind : FailureKinds(run.out)) {
        EXPECT_TRUE(known.contains(kind)) << kind << "\n" << run.out;
    }
}

TEST(PowerLoss, AShortRunOfTheMeter) {
    ExpectOnlyKnownFailures(
        "meter",
        std::string("--kronodex ") + KRONODEX_BINARY + " --faketime " + KX_FAKETIME_LIBRARY,
        // Every state holds: recovery writes a LOGON the log lost before its LOGOFF.
        {});
}

TEST(PowerLoss, AShortRunOfTheInstaller) {
    ExpectOnlyKnownFailures("setup", std::string("--disk ") + KX_DISK,
                            // Every state holds: each folder is synced after what it names
                            // changed, and a record names what is made before it is.
                            {});
}

}  // namespace
#endif
