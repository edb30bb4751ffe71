#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/simulated/recordingdialog.h"

namespace platform {

// Runs dialogs as recording dialogs, for tests. A test queues a script per
// dialog name; when a dialog of that name opens, the next script runs after
// onInit and may read and change its controls, click, close it, or run other
// code (advance a virtual clock, so the engine writes into the open dialog).
// A dialog the script leaves open is then closed (onClose); with no script it
// is closed right after onInit. Every run is recorded.
class RecordingDialogHost final : public DialogHost {
public:
    using Script = std::function<void(RecordingDialog&)>;

    struct Run {
        std::string name;
        DialogSnapshot atInit;  // right after onInit
        DialogSnapshot atEnd;   // once ended, before onDestroy
        int result = 0;
        bool closedByHost = false;  // the host asked it to close after the script
        bool refusedClose = false;  // the behaviour kept it open even then; ended with 0
    };

    void queueScript(const std::string& name, Script script);
    std::size_t pendingScripts(const std::string& name) const;

    int runModal(const DialogTemplate& dialogTemplate, DialogBehaviour& behaviour) override;

    // The clipboard the dialogs' edit commands use.
    SimulatedClipboard& clipboard() { return clipboard_; }

    // In the order the dialogs opened (a dialog opened from another comes after it).
    const std::vector<Run>& runs() const { return runs_; }
    std::vector<std::string> names() const;
    // The last finished or running run of that name, or null.
    const Run* lastRun(const std::string& name) const;
    // The innermost open dialog of that name, or null.
    RecordingDialog* openDialog(const std::string& name) const;

private:
    Script takeScript(const std::string& name);

    std::map<std::string, std::deque<Script>> scripts_;
    std::vector<Run> runs_;
    std::vector<RecordingDialog*> open_;
    SimulatedClipboard clipboard_;
};

}  // namespace platform
