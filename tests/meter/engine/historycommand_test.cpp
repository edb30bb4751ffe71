// The readout's menu opens the history window where the program has one.
#include <gtest/gtest.h>

#include "meter/engine/meter.h"
#include "tests/meter/engine/meterfixture.h"

namespace {

// Checks that the menu's history item goes with the runHistory callback. One test sets the
// callback on a meter it builds itself, before WM_CREATE is dispatched, then chooses the item and
// counts the calls in opened. The other starts through the fixture's start() without linking a
// callback and expects the item to be missing.
class HistoryCommandTest : public metertest::MeterTest {
protected:
    // Starts the meter as the program does, with a history window to open.
    void startWithHistory() {
        meter = std::make_unique<meter::Meter>(services());
        meter->runHistory = [this](meter::MeterModel&) { ++opened; };
        windowEvents = std::make_unique<meter::MeterWindowEvents>(*meter);
        // The fixture's start() gets the window events from AssembleMeter; a meter built directly
        // needs them connected here, or a menu choice would not reach it.
        window.setEvents(windowEvents.get());
        scheduler.setTarget(meter.get());
        meter->dispatch(platform::WM_CREATE, 0, 0);
    }
    std::vector<std::string> menuTexts() {
        std::vector<std::string> texts;
        for (const auto& item : window.systemMenu().items()) {
            texts.push_back(item.separator ? "-" : item.text);
        }
        return texts;
    }
    int opened = 0;
};

TEST_F(HistoryCommandTest, HistoryFollowsStatusAndOpensTheWindow) {
    writeCurrentSettings();
    startWithHistory();
    EXPECT_EQ(menuTexts(),
              (std::vector<std::string>{"&Restore (Main Screen)", "&Move", "&Size", "-",
                                        "&Open (Maximize)", "-", "&Close", "-", "S&witch To...",
                                        "-", "&Stay On Top", "-", "S&tatus...",
                                        "&History\xE2\x80\xA6", "&About Kronodex\xC2\xA9 ..."}));
    // choose() counts the call at once, with no runPending() in between.
    EXPECT_TRUE(window.choose(meter::kCommandHistory));
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(meter->closed());
}

TEST_F(HistoryCommandTest, WithoutAHistoryWindowTheMenuHasNoItemForIt) {
    writeCurrentSettings();
    start();
    EXPECT_EQ(window.systemMenu().find(meter::kCommandHistory), nullptr);
}

}  // namespace
