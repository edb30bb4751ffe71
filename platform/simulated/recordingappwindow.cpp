#include "platform/simulated/recordingappwindow.h"

namespace platform {

void RecordingAppWindow::setTitle(std::string_view title) {
    title_ = title;
    titles_.push_back(title_);
}

std::vector<RecordingCanvas::TextOut> RecordingAppWindow::paint(MessageTarget& target) {
    RecordingCanvas canvas;
    PaintCanvas* face = &canvas;
    target.dispatch(WM_PAINT, 0, reinterpret_cast<LParam>(face));
    return canvas.drawn();
}

}  // namespace platform
