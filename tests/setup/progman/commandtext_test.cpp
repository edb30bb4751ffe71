/*
 * Checks the text form of menu commands from both sides: the builders must give an exact text, and
 * the parser must give back the parameters that were quoted into it. Group names and paths may
 * hold brackets, commas and quotes, so the tests centre on keeping such a text inside one command.
 * Anything other than a single well-formed command must be refused.
 */
#include "setup/progman/commandtext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace setup;

namespace {

struct CommandCase {
    std::string built;
    std::string expected;
};

TEST(CommandText, BuildsTheCommandsInTheirShape) {
    const std::vector<CommandCase> cases = {
        {BuildCreateGroupCommand("Tick Wise", ""), "[CreateGroup(Tick Wise)]"},
        {BuildCreateGroupCommand("Tick Wise", "TICK.GRP"), "[CreateGroup(Tick Wise,TICK.GRP)]"},
        // The number stays inside the item text, as its own field.
        {BuildAddItemCommand("/opt/app/APP.EXE", "My Application, 2"),
         "[AddItem(/opt/app/APP.EXE,My Application, 2)]"},
        {BuildAddItemCommand("/opt/app/APP", "App"), "[AddItem(/opt/app/APP,App)]"},
        // Texts that could end the command or start another are quoted.
        {BuildCreateGroupCommand("A)][ExitProgman(1)", ""),
         "[CreateGroup(\"A)][ExitProgman(1)\")]"},
        {BuildAddItemCommand("/opt/a,b/(x)", "Say \"hi\""),
         "[AddItem(\"/opt/a,b/(x)\",\"Say \"\"hi\"\"\")]"},
        {BuildAddItemCommand("/opt/app", "line\nbreak"), "[AddItem(/opt/app,\"line\nbreak\")]"},
    };
    for (const CommandCase& c : cases) {
        EXPECT_EQ(c.built, c.expected);
    }
}

TEST(CommandText, ParsingGivesBackExactlyTheParameters) {
    // The third sample ends in an empty parameter, which must come back as one and not be dropped;
    // " 2" must keep its blank.
    const std::vector<std::vector<std::string>> samples = {
        {"/opt/a,b/(x)", "Say \"hi\"", " 2"},
        {"A)][ExitProgman(1)"},
        {"[", "]", "\"", ",", ""},
        {"tab\there", "new\nline", "100%", "a=b;c"},
    };
    for (const auto& params : samples) {
        std::string command = "[AddItem(";
        for (std::size_t i = 0; i < params.size(); ++i) {
            // The comma goes only between parameters, so none stands before the first.
            command += (i ? "," : "") + QuoteCommandParameter(params[i]);
        }
        command += ")]";
        const auto parsed = ParseMenuCommand(command);
        ASSERT_TRUE(parsed) << command;
        EXPECT_EQ(parsed->name, "AddItem");
        EXPECT_EQ(parsed->params, params) << command;
    }
}

TEST(CommandText, RefusesWhatIsNotOneCommand) {
    // In turn: nothing, no brackets, two commands, an open quote, a quote inside plain text, text
    // after a closing quote, a blank in the name, no name, and an unquoted bracket.
    for (const char* text : {"", "CreateGroup(x)", "[CreateGroup(x)][ExitProgman(1)]",
                             "[CreateGroup(\"x)]", "[CreateGroup(x\"y)]", "[CreateGroup(\"x\"y)]",
                             "[Create Group(x)]", "[(x)]", "[CreateGroup(a(b)]"}) {
        EXPECT_FALSE(ParseMenuCommand(text)) << text;
    }
    // Blanks around the command are allowed, and empty parentheses mean no parameters, not one
    // empty parameter.
    const auto empty = ParseMenuCommand(" [CreateGroup()] ");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->params.empty());
}

// Names are letters only, the first and last of each case included.
TEST(CommandText, NamesOfEveryLetterAreCommands) {
    for (const char* name : {"Zap", "ZoomZ", "aZ", "zAz"}) {
        const auto parsed = ParseMenuCommand(std::string("[") + name + "(x)]");
        ASSERT_TRUE(parsed) << name;
        EXPECT_EQ(parsed->name, name);
    }
    // In ASCII, @ stands just before A and [ just after Z, so a letter range one too wide would
    // let them in.
    for (const char* text : {"[Z1(x)]", "[Z_(x)]", "[@Z(x)]", "[Z[(x)]"}) {
        EXPECT_FALSE(ParseMenuCommand(text)) << text;
    }
}

}  // namespace
