#pragma once

#include "platform/appwindow.h"

namespace meter {

class Meter;

// The meter's side of its window: each event of the window becomes the message
// the window procedure expects, and a system command the procedure passes on
// (answers 0 to) gets what a window system does with it by default.
class MeterWindowEvents final : public platform::WindowEvents {
public:
    explicit MeterWindowEvents(Meter& meter) : meter_(meter) {}

    // WM_PAINT, with `canvas` where the procedure looks for it while it paints.
    void paint(platform::PaintCanvas& canvas) override;
    // WM_QUERYOPEN: the meter answers by opening its main display, and the
    // window stays as it is.
    void requestOpen() override;
    // WM_INITMENU.
    void initMenu() override;
    // WM_SYSCOMMAND; passed on: Close closes (WM_CLOSE), Restore and Maximize
    // ask to open, Move lets the user move the window; the rest do nothing.
    void systemCommand(unsigned command) override;

private:
    Meter& meter_;
};

}  // namespace meter
