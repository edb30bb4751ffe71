/*
 * Checks the window that keeps what a program does to it as data and lets a test play the user.
 * Painting, opening and menu choices are passed to the attached WindowEventsProbe, which logs them
 * as strings, while titles, flags and call counts are read back from the window itself. The events
 * object has to be attached with setEvents before a test paints or acts.
 */
#include "platform/simulated/recordingappwindow.h"

#include <gtest/gtest.h>

#include "platform/messages.h"
#include "tests/support/windoweventsprobe.h"

using namespace platform;

namespace {

using Events = std::vector<std::string>;

// With `debit` set the second text is expected in red, while the first stays green. paint returns
// the texts in drawing order, so the order of the vector counts.
TEST(RecordingAppWindow, PaintRecordsEachTextWithTheColoursInForce) {
    RecordingAppWindow window;
    testsupport::WindowEventsProbe events;
    events.debit = true;
    window.setEvents(&events);
    using T = RecordingCanvas::TextOut;
    EXPECT_EQ(window.paint(), (std::vector<T>{{0, 1, "12:34", {0, 255, 0}, {0, 0, 0}},
                                              {0, 20, "05:00", {255, 0, 0}, {0, 0, 0}}}));
}

TEST(RecordingAppWindow, TheUserReachesTheEventsAsThroughTheRealMenu) {
    RecordingAppWindow window;
    testsupport::WindowEventsProbe events;
    window.setEvents(&events);
    window.systemMenu().append(502, "&Stay On Top");
    // The hook runs before the menu is handed out, so a text changed there is already visible in
    // what openMenu returns.
    events.onInitMenu = [&] { window.systemMenu().setText(502, "&Stay On Top (Session Only)"); };
    EXPECT_TRUE(window.open());
    EXPECT_EQ(window.openMenu().find(502)->text, "&Stay On Top (Session Only)");
    EXPECT_TRUE(window.choose(502));
    EXPECT_FALSE(window.choose(SC_MINIMIZE + 1)) << "no such item";
    // openMenu logs the first initMenu, and choose(502) logs another followed by its command. The
    // choice of a missing item still prepares the menu, which accounts for the last initMenu, but
    // sends no command.
    EXPECT_EQ(events.events, (Events{"open", "initMenu", "initMenu", "command 502", "initMenu"}));

    events.events.clear();
    window.setEnabled(false);  // while a modal dialog runs
    // A disabled window turns the user away before the events hear of it: not even initMenu is
    // logged.
    EXPECT_FALSE(window.open());
    EXPECT_FALSE(window.choose(SC_CLOSE));
    EXPECT_TRUE(events.events.empty());
}

TEST(RecordingAppWindow, KeepsItsStateAsData) {
    RecordingAppWindow window;
    window.setTitle("Carrier Detected...");
    window.setTitle("<Internet Active>");
    window.setTopmost(true);
    window.setEnabled(false);
    window.invalidate();
    window.invalidate();
    window.beginMove();
    window.showMinimizedNoActivate();
    window.systemMenu().removeCommand(SC_MINIMIZE);
    EXPECT_EQ(window.title(), "<Internet Active>");
    EXPECT_EQ(window.titles(),
              (std::vector<std::string>{"Carrier Detected...", "<Internet Active>"}));
    EXPECT_TRUE(window.isTopmost());
    EXPECT_FALSE(window.isEnabled());
    // Repeated invalidations are counted singly, not merged as pending paints would be.
    EXPECT_EQ(window.invalidations(), 2);
    EXPECT_EQ(window.moves(), 1);
    EXPECT_TRUE(window.shown());
    EXPECT_EQ(window.systemMenu().find(SC_MINIMIZE), nullptr);
}

}  // namespace
