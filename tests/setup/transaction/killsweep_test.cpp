// The built setup killed at each rename, unlink, mkdir and sync it makes (strace
// injects SIGKILL at the n-th call of one system call), during an install into a
// fresh home, beside another install, over an existing one, and during an
// uninstall. After each kill, `--uninstall` (run again when the kill hit an
// uninstall) leaves the home exactly as it was, and a new install succeeds.

#include <fstream>
#include <functional>
#include <sstream>

#include "tests/setup/transaction/privatehome.h"

namespace races {
namespace {

const std::vector<std::string> kCalls = {"rename", "renameat", "renameat2", "unlink", "unlinkat",
                                         "mkdir",  "mkdirat",  "rmdir",     "fsync",  "fdatasync"};

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ",") + name;
    }
    return text;
}

struct Scenario {
    std::string name;
    bool uninstall;            // the kill hits the uninstall of an install into tick
    std::string besideOrOver;  // the install made first: "" none, "other", "tick"
};

void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

class KillSweep : public PrivateHome, public testing::WithParamInterface<Scenario> {
protected:
    const std::string setup = diskUnderTest() + "/setup";
    const fs::path tick = home / "tick";

    std::vector<std::string> install(const fs::path& into) const {
        return {setup, "--dest", into.string(), "--yes"};
    }
    std::vector<std::string> uninstall(const fs::path& from) const {
        return {setup, "--uninstall", from.string()};
    }
    std::vector<std::string> killedCommand() const {
        return GetParam().uninstall ? uninstall(tick) : install(tick);
    }

    // A fresh home with the scenario's first install; the tree to come back to.
    std::map<std::string, std::string> prepare() {
        freshHome();
        if (GetParam().besideOrOver == "other") {
            EXPECT_EQ(run(install(home / "other")).status, 0);
        }
        const auto base = homeTree();
        if (GetParam().besideOrOver == "tick" || GetParam().uninstall) {
            EXPECT_EQ(run(install(tick)).status, 0);
        }
        stopMenuServers();
        return base;
    }

    // How often the command makes each of the calls.
    std::map<std::string, int> countCalls() {
        prepare();
        const fs::path trace = dir.path() / "trace.txt";
        std::vector<std::string> argv =
            underStrace({"-qq", "-o", trace.string(), "-e", "trace=" + joined(kCalls), "--"});
        const auto command = killedCommand();
        argv.insert(argv.end(), command.begin(), command.end());
        EXPECT_EQ(run(argv).status, 0);
        std::map<std::string, int> counts;
        std::ifstream in(trace);
        for (std::string line; std::getline(in, line);) {
            const auto paren = line.find('(');
            if (paren != std::string::npos && line.rfind("---", 0) != 0) {
                ++counts[line.substr(0, paren)];
            }
        }
        return counts;
    }

    Outcome killedAt(const std::string& call, int n) const {
        std::vector<std::string> argv =
            underStrace({"-qq", "-o", "/dev/null", "-e", "trace=" + call, "-e",
                         "inject=" + call + ":signal=KILL:when=" + std::to_string(n), "--"});
        const auto command = killedCommand();
        argv.insert(argv.end(), command.begin(), command.end());
        return run(argv);
    }
};

TEST_P(KillSweep, EveryKillIsUndoneByUninstallAndANewInstallSucceeds) {
    if (::access("/usr/bin/strace", X_OK) != 0) {
        GTEST_SKIP() << "strace is not installed";
    }
    const auto counts = countCalls();
    ASSERT_FALSE(counts.empty());
    int kills = 0;
    for (const auto& [call, count] : counts) {
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE(GetParam().name + ", killed at " + call + " #" + std::to_string(n));
            const auto base = prepare();
            const Outcome killed = killedAt(call, n);
            kills += killed.status != 0;
            stopMenuServers();
            const Outcome removed = run(uninstall(tick));
            if (GetParam().uninstall) {
                // The interrupted uninstall, run again, finishes.
                EXPECT_EQ(removed.status, 0) << removed.errors;
            }
            EXPECT_EQ(differences(homeTree(), base), "") << removed.errors;
            const Outcome again = run(install(tick));
            EXPECT_EQ(again.status, 0) << again.errors;
        }
    }
    std::printf("%s: %d kills\n", GetParam().name.c_str(), kills);
}

INSTANTIATE_TEST_SUITE_P(Runs, KillSweep,
                         testing::Values(Scenario{"fresh", false, ""},
                                         Scenario{"beside", false, "other"},
                                         Scenario{"over", false, "tick"},
                                         Scenario{"uninstall", true, ""}),
                         [](const auto& scenario) { return scenario.param.name; });

}  // namespace
}  // namespace races
