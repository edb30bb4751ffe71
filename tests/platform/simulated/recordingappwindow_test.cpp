#include "platform/simulated/recordingappwindow.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class TwoLines final : public MessageTarget {
public:
    long dispatch(unsigned message, WParam, LParam lParam) override {
        if (message == WM_PAINT) {
            auto* canvas = reinterpret_cast<PaintCanvas*>(lParam);
            canvas->textOut(0, 0, "before");
            canvas->setBackgroundColor({0, 0, 0});
            canvas->setTextColor({0, 255, 0});
            canvas->textOut(0, 1, "00:12");
            canvas->setTextColor({255, 0, 0});
            canvas->textOut(0, 20, "03:00");
        }
        return 0;
    }
};

TEST(RecordingAppWindow, PaintRecordsEachTextWithTheColoursInForce) {
    RecordingAppWindow window;
    TwoLines target;
    using T = RecordingCanvas::TextOut;
    EXPECT_EQ(window.paint(target), (std::vector<T>{{0, 0, "before", {0, 0, 0}, {255, 255, 255}},
                                                    {0, 1, "00:12", {0, 255, 0}, {0, 0, 0}},
                                                    {0, 20, "03:00", {255, 0, 0}, {0, 0, 0}}}));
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
    EXPECT_EQ(window.invalidations(), 2);
    EXPECT_EQ(window.moves(), 1);
    EXPECT_TRUE(window.shown());
    EXPECT_EQ(window.systemMenu().find(SC_MINIMIZE), nullptr);
}

}  // namespace
