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
        std::string owner;          // runModalOwnedBy: the owner's template name
    };

    void queueScript(const std::string& name, Script script);
    std::size_t pendingScripts(const std::string& name) const;

    int runModal(const DialogTemplate& dialogTemplate, DialogBehaviour& behaviour) override;
    int runModalOwnedBy(DialogWindow& owner, const DialogTemplate& dialogTemplate,
                        DialogBehaviour& behaviour) override;
    // Modeless dialogs are recording dialogs too, found by openDialog while they live.
    std::unique_ptr<DialogWindow> createModeless(const DialogTemplate& dialogTemplate,
                                                 DialogBehaviour& behaviour, bool visible) override;
    // Each pump runs the next queued action (a user's click meanwhile, say).
    void pumpMessages() override;
    void queuePumpAction(std::function<void()> action) {
        pumpActions_.push_back(std::move(action));
    }
    int pumps() const { return pumps_; }
    // The next dialog of that name cannot be shown: runModal returns -1.
    void refuseNext(const std::string& name) { refused_.push_back(name); }
    // Modeless dialogs created so far, by name, in order.
    const std::vector<std::string>& modelessNames() const { return modelessNames_; }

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
    std::vector<RecordingDialog*> modeless_;
    std::vector<std::string> modelessNames_;
    std::deque<std::function<void()>> pumpActions_;
    std::vector<std::string> refused_;
    int pumps_ = 0;
    std::string nextOwner_;
};

}  // namespace platform
