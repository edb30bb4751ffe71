// Runs the built installer once, unattended, for whole-process timing: starts
// DIST/setup on DISPLAY with HOME, accepts the destination it proposes, closes
// the closing message and waits for the end.
//     setup_install_run DIST HOME DISPLAY
// The destination is removed first, so every run installs everything.

#include <cstdio>
#include <filesystem>

#include "tests/setup/app/setupprocess.h"

int main(int argc, char** argv) {
    using namespace setupapptest;
    if (argc != 4) {
        std::fprintf(stderr, "usage: setup_install_run DIST HOME DISPLAY\n");
        return 2;
    }
    const std::filesystem::path dist = argv[1];
    const std::filesystem::path home = argv[2];
    std::filesystem::remove_all(home / "dest");
    Keyboard keyboard(argv[3]);
    if (!keyboard.connected()) {
        std::fprintf(stderr, "setup_install_run: cannot open display %s\n", argv[3]);
        return 1;
    }
    SetupProcess setup(dist / "setup", home, argv[3]);
    const xcb_window_t prompt = keyboard.waitFor("DestDirDialog", 60);
    keyboard.press(prompt, keys::kReturn);
    const xcb_window_t box = keyboard.waitFor("messageBox", 600);
    const auto messages = setup.messages();
    keyboard.press(box, keys::kReturn);
    const int status = setup.wait(60);
    if (status != 0 || messages.empty() ||
        messages.back().find("successfully and added") == std::string::npos) {
        std::fprintf(stderr, "setup_install_run: the installation failed (%d): %s\n", status,
                     messages.empty() ? "no message" : messages.back().c_str());
        return 1;
    }
    return 0;
}
