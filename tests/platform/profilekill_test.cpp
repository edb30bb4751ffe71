// A writer killed at any moment leaves the profile file whole: the old content
// or the new, never a mix.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <random>

#include "platform/profile.h"
#include "tests/support/tempdir.h"

namespace {

TEST(ProfileKill, SigkillDuringWritesNeverTearsTheFile) {
    testsupport::TempDir dir;
    testsupport::IsolatedHome home(dir.path());
    // Two states, each a large file, written alternately by the child.
    const std::string big(200000, 'x');
    ASSERT_TRUE(platform::WritePrivateProfileString("A", "k", ("0" + big).c_str(), "Kronodex.ini"));
    const std::string state0 = testsupport::readFile(home.configDir() / "Kronodex.ini");
    std::string state1 = state0;
    state1.replace(state1.find("k=0"), 3, "k=1");

    std::mt19937 random(12345);
    for (int round = 0; round < 40; ++round) {
        const pid_t child = ::fork();
        if (child == 0) {
            for (int i = 0;; ++i) {
                platform::WritePrivateProfileString("A", "k", (std::to_string(i % 2) + big).c_str(),
                                                    "Kronodex.ini");
            }
        }
        ::usleep(std::uniform_int_distribution<int>(1000, 30000)(random));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const std::string now = testsupport::readFile(home.configDir() / "Kronodex.ini");
        ASSERT_TRUE(now == state0 || now == state1)
            << "round " << round << ", " << now.size() << " bytes";
    }
}

}  // namespace
