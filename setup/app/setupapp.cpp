#include "setup/app/setupapp.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QStyle>

#include "platform/diagnostics.h"
#include "platform/directories.h"
#include "platform/posix/instance.h"
#include "platform/posix/library.h"
#include "platform/posix/statvfsfreespace.h"
#include "platform/widgets/controlclasses.h"
#include "platform/widgets/qtdialoghost.h"
#include "platform/widgets/qtmessageboxes.h"
#include "setup/driver/bindversionlibrary.h"
#include "setup/driver/setupdriver.h"
#include "setup/progman/addprogmangroup.h"
#include "setup/progman/menuchannel.h"

namespace setup {

namespace {

// Every message the installer shows is also written on standard output, so an
// installation leaves a record of what it told the user.
class RecordedMessageBoxes final : public platform::MessageBoxes {
public:
    int show(bool owned, std::string_view text, std::string_view caption, unsigned style) override {
        record(text);
        return boxes_.show(owned, text, caption, style);
    }
    int showOwnedBy(platform::DialogWindow& owner, std::string_view text, std::string_view caption,
                    unsigned style) override {
        record(text);
        return boxes_.showOwnedBy(owner, text, caption, style);
    }
    void beep() override { boxes_.beep(); }

private:
    static void record(std::string_view text) {
        std::fprintf(stdout, "setup: %.*s\n", static_cast<int>(text.size()), text.data());
        std::fflush(stdout);
    }
    platform::QtMessageBoxes boxes_;
};

QPixmap installerIcon(const QString& name) {
    const QStyle* style = QApplication::style();
    if (name == QLatin1String("11")) {
        return style->standardIcon(QStyle::SP_DriveFDIcon).pixmap(32, 32);
    }
    if (name == QLatin1String("10")) {
        return style->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32);
    }
    return {};
}

platform::ModuleHandle loadMeterLibrary() {
    const platform::ModuleHandle handle = platform::LoadLibrary("Meter.DLL");
    if (!platform::isLoadError(handle) && !platform::findControlClass("meter")) {
        platform::FreeLibrary(handle);
        return platform::kLoadInvalidLibrary;
    }
    return handle;
}

bool displayNamed() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            return true;
        }
    }
    return false;
}

}  // namespace

int RunSetupProgram(int argc, char** argv) {
    platform::InstanceLock instance("kronodex-setup");
    if (!displayNamed()) {
        platform::ReportFailure(
            "cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    platform::QtDialogHost dialogs;
    dialogs.setPictureLookup(installerIcon);
    RecordedMessageBoxes boxes;
    platform::StatvfsFreeSpace space;
    SetupSession session(SetupServices{dialogs, boxes, space});
    session.homeDirectory = platform::homeDirectory().string();

    SetupProgram program;
    program.programDirectory = platform::programDirectory().string();
    program.loadMeterLibrary = loadMeterLibrary;
    program.bindVersionLibrary = [](const std::string& sourceRoot,
                                    const VersionEntryPoints*& library) {
        const platform::ModuleHandle handle = BindVersionLibrary(sourceRoot);
        library = platform::isLoadError(handle) ? nullptr : &versionEntryPoints;
        return handle;
    };
    program.freeLibrary = platform::FreeLibrary;
    program.registerDdeClientClass = RegisterDdeClientClass;
    // The menu server of the disk stands in for Program Manager; it is started
    // when none answers.
    const std::filesystem::path menuServer =
        std::filesystem::path(program.programDirectory) / "kronodex-menu";
    program.addProgmanGroup = [menuServer](const SetupInf& inf) {
        ProgmanOptions options;
        options.socketDirectory = MenuSocketDirectory();
        options.startServer = [menuServer] {
            return StartMenuServer(menuServer, std::chrono::seconds(5));
        };
        return AddProgmanGroup(inf, options);
    };
    return RunSetup(session, program, !instance.acquired());
}

}  // namespace setup
