/*
 * Runs dialogs without a screen: a script queued under a template's name plays the user, and a
 * modal run leaves a record of its state after onInit and at its end. runModal goes from onInit
 * through the script to a close if one is still needed, and then to onDestroy. It can nest, with
 * open_ as the stack of running dialogs. Modeless dialogs belong to the caller and are just
 * tracked in modeless_.
 */
#include "platform/simulated/recordingdialoghost.h"

#include <memory>

namespace platform {

void RecordingDialogHost::queueScript(const std::string& name, Script script) {
    scripts_[name].push_back(std::move(script));
}

std::size_t RecordingDialogHost::pendingScripts(const std::string& name) const {
    const auto it = scripts_.find(name);
    return it == scripts_.end() ? 0 : it->second.size();
}

RecordingDialogHost::Script RecordingDialogHost::takeScript(const std::string& name) {
    const auto it = scripts_.find(name);
    if (it == scripts_.end() || it->second.empty()) {
        return {};
    }
    // Taken off the queue before it runs, so a nested dialog of the same name gets the next
    // script.
    Script script = std::move(it->second.front());
    it->second.pop_front();
    return script;
}

int RecordingDialogHost::runModal(const DialogTemplate& dialogTemplate,
                                  DialogBehaviour& behaviour) {
    for (auto it = refused_.begin(); it != refused_.end(); ++it) {
        if (*it == dialogTemplate.name) {
            // A refusal is used up by one run and leaves no record. The owner is cleared too, or
            // it would be recorded for a later dialog.
            refused_.erase(it);
            nextOwner_.clear();
            return -1;
        }
    }
    // Indices, not references: dialogs opened by the script add runs meanwhile.
    const std::size_t index = runs_.size();
    runs_.push_back({dialogTemplate.name, {}, {}, 0, false, false, nextOwner_});
    // Cleared before onInit and the script, so a dialog they open through plain runModal does not
    // inherit this owner.
    nextOwner_.clear();
    // Modal dialogs share the host's clipboard, so text copied in one can be pasted in a later
    // one; createModeless passes none.
    RecordingDialog dialog(dialogTemplate, behaviour, &clipboard_);
    open_.push_back(&dialog);
    behaviour.onInit(dialog);
    runs_[index].atInit = dialog.state();
    // A dialog that ends in onInit leaves its script queued for the next run of that name.
    if (!dialog.ended()) {
        if (Script script = takeScript(dialogTemplate.name)) {
            script(dialog);
        }
    }
    if (!dialog.ended()) {
        runs_[index].closedByHost = true;
        dialog.close();
    }
    // close can leave the dialog open; end(0) then finishes the run with result 0.
    if (!dialog.ended()) {
        runs_[index].refusedClose = true;
        dialog.end(0);
    }
    runs_[index].atEnd = dialog.state();
    runs_[index].result = dialog.result();
    behaviour.onDestroy(dialog);
    open_.pop_back();
    return dialog.result();
}

int RecordingDialogHost::runModalOwnedBy(DialogWindow& owner, const DialogTemplate& dialogTemplate,
                                         DialogBehaviour& behaviour) {
    // runModal has no owner parameter, so the name travels in nextOwner_, which runModal reads and
    // clears.
    nextOwner_ = owner.dialogTemplate().name;
    return runModal(dialogTemplate, behaviour);
}

std::unique_ptr<DialogWindow> RecordingDialogHost::createModeless(
    const DialogTemplate& dialogTemplate, DialogBehaviour& behaviour, bool visible) {
    auto dialog = std::make_unique<RecordingDialog>(dialogTemplate, behaviour);
    RecordingDialog* raw = dialog.get();
    // The callback captures the host, which must still exist when it runs.
    dialog->makeModeless([this, raw] { std::erase(modeless_, raw); });
    // Listed before onInit, so openDialog can find the dialog during its initialisation.
    modeless_.push_back(raw);
    modelessNames_.push_back(dialogTemplate.name);
    behaviour.onInit(*dialog);
    if (visible) {
        dialog->show();
    }
    return dialog;
}

void RecordingDialogHost::pumpMessages() {
    ++pumps_;
    if (!pumpActions_.empty()) {
        // Moved out and popped first, so the action may itself pump and get the next one.
        std::function<void()> action = std::move(pumpActions_.front());
        pumpActions_.pop_front();
        action();
    }
}

std::vector<std::string> RecordingDialogHost::names() const {
    std::vector<std::string> names;
    for (const auto& run : runs_) {
        names.push_back(run.name);
    }
    return names;
}

const RecordingDialogHost::Run* RecordingDialogHost::lastRun(const std::string& name) const {
    for (auto it = runs_.rbegin(); it != runs_.rend(); ++it) {
        if (it->name == name) {
            // Points into runs_, so do not keep it across another run.
            return &*it;
        }
    }
    return nullptr;
}

RecordingDialog* RecordingDialogHost::openDialog(const std::string& name) const {
    // The innermost modal dialog wins, and modal ones come before modeless ones.
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
        if ((*it)->dialogTemplate().name == name) {
            return *it;
        }
    }
    for (RecordingDialog* dialog : modeless_) {
        if (dialog->dialogTemplate().name == name) {
            return dialog;
        }
    }
    return nullptr;
}

}  // namespace platform
