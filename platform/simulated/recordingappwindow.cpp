/*
 * Plays the user's side of a window by calling its events directly. Opening and choosing need an
 * events object and an enabled window, while paint needs just the events and draws on a fresh
 * canvas.
 */
#include "platform/simulated/recordingappwindow.h"

namespace platform {

void RecordingAppWindow::setTitle(std::string_view title) {
    title_ = title;
    titles_.push_back(title_);
}

std::vector<RecordingCanvas::TextOut> RecordingAppWindow::paint() {
    RecordingCanvas canvas;
    if (events_) {
        events_->paint(canvas);
    }
    return canvas.drawn();
}

bool RecordingAppWindow::open() {
    if (!events_ || !enabled_) {
        return false;
    }
    events_->requestOpen();
    return true;
}

const SystemMenu& RecordingAppWindow::openMenu() {
    if (events_ && enabled_) {
        events_->initMenu();
    }
    return systemMenu_;
}

bool RecordingAppWindow::choose(unsigned command) {
    if (!events_ || !enabled_) {
        return false;
    }
    events_->initMenu();
    // Looked up after initMenu, so that what the handler enables or disables there decides this
    // choice.
    const MenuItem* item = systemMenu_.find(command);
    if (!item || !item->enabled) {
        return false;
    }
    events_->systemCommand(command);
    return true;
}

}  // namespace platform
