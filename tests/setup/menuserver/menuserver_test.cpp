#include "setup/menuserver/menuserver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "setup/menuserver/desktopentries.h"
#include "setup/menuserver/desktoptext.h"
#include "setup/progman/commandtext.h"
#include "tests/setup/support/unprivileged.h"
#include "tests/support/tempdir.h"

using namespace setup;
namespace fs = std::filesystem;

namespace {

// desktop-file-validate's verdict and its complaints.
bool validates(const fs::path& file, std::string& complaints) {
    const std::string command =
        std::string(KX_DESKTOP_FILE_VALIDATE) + " '" + file.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[512];
    complaints.clear();
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) {
        complaints += buffer;
    }
    const int status = pipe ? ::pclose(pipe) : -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<fs::path> filesUnder(const fs::path& root) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The value of `key` in a desktop entry file ("" when absent).
std::string valueOf(const fs::path& file, const std::string& key) {
    const std::string text = testsupport::readFile(file);
    const std::size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t start = at + key.size() + 2;
    return text.substr(start, text.find('\n', start) - start);
}

std::string pngOfSize(int size) {
    std::string png = "\x89PNG\r\n\x1a\n";
    png += std::string("\0\0\0\x0dIHDR", 8);
    for (int value : {size, size}) {
        png += static_cast<char>((value >> 24) & 0xff);
        png += static_cast<char>((value >> 16) & 0xff);
        png += static_cast<char>((value >> 8) & 0xff);
        png += static_cast<char>(value & 0xff);
    }
    return png + std::string(16, '\0');
}

class MenuServerTest : public testing::Test {
protected:
    testsupport::TempDir home;
    fs::path data = home.path() / "data";
    fs::path config = home.path() / "config";
    fs::path dest = home.path() / "Tick Wise";
    MenuServer server{home.path() / "run", DesktopMenu(data, config)};
    MenuServer::Conversation conversation{false, DesktopMenu(data, config)};

    void SetUp() override {
        fs::create_directories(dest);
        testsupport::writeFile(dest / "kronodex", "#!/bin/sh\n");
        testsupport::writeFile(dest / "kronodex.png", pngOfSize(48));
        bool ended = false;
        ASSERT_EQ(server.answer(conversation, kInitiateMessage, ended), kInitiateAnswer);
    }

    std::string run(const std::string& command) {
        bool ended = false;
        return server.answer(conversation, std::string(kExecutePrefix) + command, ended);
    }

    void expectAllValid() {
        const auto files = filesUnder(home.path());
        ASSERT_FALSE(files.empty());
        for (const fs::path& file : files) {
            const std::string ext = file.extension().string();
            if (ext == ".desktop" || ext == ".directory") {
                std::string complaints;
                EXPECT_TRUE(validates(file, complaints)) << file << "\n" << complaints;
                EXPECT_EQ(complaints, "") << file;
            }
        }
    }
};

TEST_F(MenuServerTest, GroupAndItemBecomeValidMenuEntries) {
    EXPECT_EQ(run(BuildCreateGroupCommand("Tick Wise", "TICK.GRP")), kPositiveAck);
    EXPECT_EQ(run(BuildAddItemCommand((dest / "kronodex").string(), "Tick Wise, 2")), kPositiveAck);
    expectAllValid();

    const auto directories = filesUnder(data / "desktop-directories");
    const auto applications = filesUnder(data / "applications");
    const auto menus = filesUnder(config / "menus/applications-merged");
    ASSERT_EQ(directories.size(), 1u);
    ASSERT_EQ(applications.size(), 1u);
    ASSERT_EQ(menus.size(), 1u);
    const fs::path item = applications[0];
    EXPECT_EQ(valueOf(directories[0], "Name"), "Tick Wise");
    EXPECT_EQ(valueOf(item, "Name"), "Tick Wise");
    // A path with a blank is quoted; the meter runs in its installed directory.
    EXPECT_EQ(valueOf(item, "Exec"), "\"" + (dest / "kronodex").string() + "\"");
    EXPECT_EQ(valueOf(item, "Path"), dest.string());
    const std::string icon = valueOf(item, "Icon");
    EXPECT_EQ(icon, item.stem().string());
    EXPECT_TRUE(fs::exists(data / "icons/hicolor/48x48/apps" / (icon + ".png")));
    const std::string menu = testsupport::readFile(menus[0]);
    EXPECT_NE(menu.find("<Filename>" + item.filename().string() + "</Filename>"), std::string::npos)
        << menu;
    EXPECT_NE(menu.find("<Directory>" + directories[0].filename().string() + "</Directory>"),
              std::string::npos);
}

TEST_F(MenuServerTest, InstallingAgainReplacesTheEntries) {
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(run(BuildCreateGroupCommand("Tick Wise", "TICK.GRP")), kPositiveAck);
        EXPECT_EQ(run(BuildAddItemCommand((dest / "kronodex").string(),
                                          round ? "Tick Wise 2" : "Tick Wise")),
                  kPositiveAck);
    }
    const auto before = filesUnder(home.path());
    EXPECT_EQ(filesUnder(data / "applications").size(), 1u);
    EXPECT_EQ(valueOf(filesUnder(data / "applications")[0], "Name"), "Tick Wise 2");
    const std::string menu = testsupport::readFile(filesUnder(config / "menus")[0]);
    EXPECT_EQ(menu.find("<Filename>"), menu.rfind("<Filename>"));  // listed once
    // No temporary file is left beside the entries.
    for (const fs::path& file : before) {
        EXPECT_NE(file.filename().string()[0], '.') << file;
    }
}

TEST_F(MenuServerTest, HostileTextsGiveValidEntriesAndNoCommand) {
    const std::string hostile = "A\nExec=rm -rf ~\n;Name=%u \"q\" 'q' [x] $HOME \\ =";
    const fs::path odd = home.path() / "a \"b\" $c `d` 100% (e) [f] ;g\\h";
    fs::create_directories(odd);
    testsupport::writeFile(odd / "kronodex", "#!/bin/sh\n");

    EXPECT_EQ(run(BuildCreateGroupCommand(hostile, "")), kPositiveAck);
    EXPECT_EQ(run(BuildAddItemCommand((odd / "kronodex").string(), hostile)), kPositiveAck);
    EXPECT_EQ(run(BuildAddItemCommand((dest / "kronodex").string(), "x)][ExitProgman(1)")),
              kPositiveAck);
    expectAllValid();
    for (const fs::path& file : filesUnder(data / "applications")) {
        const std::string text = testsupport::readFile(file);
        // One Exec line, and the text stayed on the Name line.
        EXPECT_EQ(text.find("\nExec="), text.rfind("\nExec=")) << text;
        EXPECT_EQ(text.find("rm -rf"), text.rfind("rm -rf"));
    }
    EXPECT_EQ(valueOf(filesUnder(data / "desktop-directories")[0], "Name"),
              "A Exec=rm -rf ~ ;Name=%u \"q\" 'q' [x] $HOME \\\\ =");
}

TEST_F(MenuServerTest, RefusesWhatCannotBeAnEntry) {
    EXPECT_NE(run("[AddItem(/opt/x,X)]"), kPositiveAck);  // no group yet
    EXPECT_EQ(run("[CreateGroup(G)]"), kPositiveAck);
    for (const std::string& command :
         {std::string("[AddItem(relative/x,X)]"), std::string("[AddItem(\"/opt/a\nb\",X)]"),
          std::string("[ExitProgman(1)]"), std::string("[CreateGroup(a)][AddItem(/x,y)]"),
          std::string("[CreateGroup()]"), std::string("not a command")}) {
        EXPECT_EQ(run(command).rfind(kNegativeAckPrefix, 0), 0u) << command;
    }
    EXPECT_TRUE(filesUnder(data / "applications").empty());
}

// A read-only ~/.local/share: the group is refused, saying where, and nothing
// is written. (Run as "nobody" when the tests run as root, who writes anyway.)
TEST(MenuServerReadOnly, ReadOnlyDataDirectoryIsRefusedWithTheReason) {
    char pattern[] = "/tmp/kx-menu-ro-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    const fs::path data = root / "share";
    fs::create_directories(data);
    ::chmod(root.c_str(), 0777);
    ::chmod(data.c_str(), 0555);
    EXPECT_TRUE(setuptest::runUnprivileged([&] {
        MenuServer server(root / "run", DesktopMenu(data, root / "config"));
        MenuServer::Conversation conversation{true, DesktopMenu(data, root / "config")};
        bool ended = false;
        const std::string reply =
            server.answer(conversation, std::string(kExecutePrefix) + "[CreateGroup(G)]", ended);
        return reply.rfind(kNegativeAckPrefix, 0) == 0 &&
               reply.find(data.string()) != std::string::npos;
    }));
    EXPECT_TRUE(fs::is_empty(data));
    std::error_code error;
    fs::remove_all(root, error);
}

TEST(DesktopText, ExecRunsExactlyTheProgram) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/opt/tick/kronodex", "/opt/tick/kronodex"},
        {"/opt/tick wise/kronodex", "\"/opt/tick wise/kronodex\""},
        {"/opt/100%/k", "/opt/100%%/k"},
        // Inside the quotes: \" \` \$ \\, then every \ doubled for the string value.
        {"/o \"$`\\/k", "\"/o \\\\\"\\\\$\\\\`\\\\\\\\/k\""},
    };
    for (const auto& [program, exec] : cases) {
        EXPECT_EQ(DesktopExecValue(program).value_or("(none)"), exec) << program;
    }
    EXPECT_FALSE(DesktopExecValue("/opt/a\nb"));
    EXPECT_FALSE(DesktopExecValue("/opt/\xff"));
    // 8-bit texts of SETUP.INF are Latin-1.
    EXPECT_EQ(DesktopDisplayText("Caf\xe9"), "Caf\xc3\xa9");
    EXPECT_EQ(DesktopDisplayText("Caf\xc3\xa9"), "Caf\xc3\xa9");
}

}  // namespace
