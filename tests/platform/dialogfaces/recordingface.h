/*
 * Runs the same user actions against a simulated dialog, with no widgets or timers involved. run()
 * queues the callback as a script under the template's name and then starts the dialog through the
 * host; the script wraps the RecordingDialog in a User, which forwards each action straight to it.
 */
#pragma once

#include "platform/simulated/recordingdialoghost.h"
#include "tests/platform/dialogfaces/dialoguser.h"

namespace testsupport {

// The recording dialog: the face the engine's tests run on.
class RecordingFace {
public:
    // Runs the dialog and calls `whileOpen` (when given) once it is initialised.
    int run(const platform::DialogTemplate& dialogTemplate, platform::DialogBehaviour& behaviour,
            const WhileOpen& whileOpen) {
        if (whileOpen) {
            // Queued before runModal, which is what starts the dialog. The script holds whileOpen
            // by reference, so it is valid only while the caller's function object lives.
            host_.queueScript(dialogTemplate.name, [&](platform::RecordingDialog& dialog) {
                User user(dialog);
                whileOpen(user);
            });
        }
        return host_.runModal(dialogTemplate, behaviour);
    }

private:
    class User final : public DialogUser {
    public:
        explicit User(platform::RecordingDialog& dialog) : dialog_(dialog) {}
        platform::DialogWindow& window() override { return dialog_; }
        // Open means not yet ended here, as there is no visibility to ask for.
        bool isOpen() const override { return !dialog_.ended(); }
        void click(int id) override { dialog_.click(id); }
        void lineUp(int id) override { dialog_.lineUp(id); }
        void lineDown(int id) override { dialog_.lineDown(id); }
        void type(int id, std::string_view text) override { dialog_.type(id, text); }
        void insert(int id, std::string_view text) override { dialog_.insert(id, text); }
        void choose(int id, int index) override { dialog_.choose(id, index); }
        void doubleClick(int id, int index) override { dialog_.doubleClick(id, index); }
        void pressEnter() override { dialog_.pressEnter(); }
        void pressEscape() override { dialog_.pressEscape(); }
        void pressKey(int id, platform::StepKey key) override { dialog_.pressKey(id, key); }
        void close() override { dialog_.close(); }
        void chooseMenuItem(int id) override { dialog_.chooseMenuItem(id); }

    private:
        platform::RecordingDialog& dialog_;
    };

    platform::RecordingDialogHost host_;
};

}  // namespace testsupport
