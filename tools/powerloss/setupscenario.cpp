// The installer's run: `setup --dest DIR --yes` into a home that holds a file
// of the user's, then `setup --uninstall DIR`. In each crash state every file
// the install puts in place is absent, as it was before, or whole as the
// install left it; `setup --uninstall DIR` on the state then leaves the home as
// it was before the install.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tools/powerloss/explorer.h"
#include "tools/powerloss/process.h"
#include "tools/powerloss/scenarios.h"

namespace powerloss {

namespace fs = std::filesystem;

namespace {

// The installer's own record of an installation, rewritten as it goes.
bool IsManifest(const std::string& name) {
    return name.find("kronodex-setup.manifest") != std::string::npos;
}

// The names that differ between two trees, at most a few, one per line.
std::string Differences(const Tree& expected, const Tree& found) {
    std::string text;
    int shown = 0;
    const auto note = [&](const std::string& line) {
        if (shown++ < 6) {
            text += "\n  " + line;
        }
    };
    for (const auto& [name, entry] : expected) {
        const auto it = found.find(name);
        if (it == found.end()) {
            note(name + " is missing");
        } else if (!(it->second == entry)) {
            note(name + " differs");
        }
    }
    for (const auto& [name, entry] : found) {
        if (!expected.contains(name)) {
            note(name + " is left");
        }
    }
    return text;
}

class SetupScenario {
public:
    explicit SetupScenario(const ScenarioOptions& o) : o_(o) {
        home_ = fs::absolute(o.work) / "home";
        runtime_ = fs::absolute(o.work) / "runtime";
        dest_ = home_ / "opt/kronodex";
    }

    Figures run() {
        fs::remove_all(o_.work);
        fs::create_directories(home_ / "Documents");
        fs::create_directories(home_ / "opt");
        std::ofstream(home_ / "Documents/letter.txt") << "the user's own file\n";
        before_ = ReadTree(home_.string());
        const std::vector<Phase> phases = {{"install", trace("install")},
                                           {"uninstall", trace("uninstall")}};
        freshRuntime();
        const int installed =
            Run(Traced(phases[0].traceFile, {setup(), "--dest", dest_.string(), "--yes"}),
                environment(), home_.string(), output(), 120);
        installed_ = ReadTree(home_.string());
        freshRuntime();
        const int removed =
            Run(Traced(phases[1].traceFile, {setup(), "--uninstall", dest_.string()}),
                environment(), home_.string(), output(), 120);
        if (installed != 0 || removed != 0 || ReadTree(home_.string()) != before_) {
            Figures f;
            f.failures["the recorded run"].first =
                ("the recorded run did not go as planned (install " + std::to_string(installed) +
                 ", uninstall " + std::to_string(removed) +
                 "):" + Differences(before_, ReadTree(home_.string())) + "\n" + ReadFile(output()));
            return f;
        }
        return Explore(
            home_.string(), before_, phases, o_.cap,
            [&](const CrashPoint& p, const Tree& s) { return check(p, s); },
            [&](const Phase&, const CrashModel& m) {
                for (const auto& [name, entry] : installed_) {
                    if (const auto content = m.currentContent(name); content && !entry.folder) {
                        versions_[name].insert(*content);
                    }
                }
            });
    }

private:
    std::string setup() const { return (fs::path(o_.disk) / "setup").string(); }
    std::string trace(const char* name) const {
        return (fs::absolute(o_.work) / name).string() + ".trace";
    }
    std::string output() const { return (fs::absolute(o_.work) / "output.txt").string(); }
    Environment environment() const {
        Environment env = {{"HOME", home_.string()},
                           {"XDG_RUNTIME_DIR", runtime_.string()},
                           {"PATH", "/usr/bin:/bin"}};
        env.merge(SanitizerSettings(false));
        return env;
    }
    void freshRuntime() const {
        fs::remove_all(runtime_);
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all);
    }

    std::string check(const CrashPoint&, const Tree& state) {
        for (const auto& [name, entry] : installed_) {
            if (entry.folder || IsManifest(name)) {
                continue;
            }
            // Absent, as before, or one of the versions the run put there whole.
            const auto found = state.find(name);
            const auto old = before_.find(name);
            if (found != state.end() && !versions_[name].contains(found->second.content) &&
                (old == before_.end() || !(found->second == old->second))) {
                return name + " is neither absent, as before, nor whole";
            }
        }
        WriteTree(home_.string(), state);
        freshRuntime();
        Run({setup(), "--uninstall", dest_.string()}, environment(), home_.string(), output(), 120);
        const Tree after = ReadTree(home_.string());
        if (after != before_) {
            return "setup --uninstall then leaves the home changed:" + Differences(before_, after);
        }
        return "";
    }

    ScenarioOptions o_;
    fs::path home_, runtime_, dest_;
    Tree before_, installed_;
    std::map<std::string, std::set<std::string>> versions_;
};

}  // namespace

Figures RunSetupScenario(const ScenarioOptions& options) {
    SetupScenario scenario(options);
    return scenario.run();
}

}  // namespace powerloss
