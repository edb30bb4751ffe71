// Draws the installer's dialogs as the program shows them (its templates, its
// behaviours, Meter.DLL's meter) and writes each as a PNG:
//     setup_pictures DIRECTORY
// Run it on Qt's offscreen platform: QT_QPA_PLATFORM=offscreen.

#include <cstdio>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QPixmap>
#include <QStyle>

#include "platform/posix/library.h"
#include "platform/posix/statvfsfreespace.h"
#include "platform/simulated/scriptedmessageboxes.h"
#include "platform/widgets/controlclasses.h"
#include "platform/widgets/qtdialoghost.h"
#include "platform/widgets/qtdialogwindow.h"
#include "setup/driver/startdialogs.h"
#include "setup/install/diskprompt.h"
#include "setup/install/progressdialog.h"
#include "setup/install/versionconflictdialog.h"
#include "setup/resources/destdirdialog.h"
#include "setup/resources/initializingdialog.h"
#include "setup/resources/progressdialogids.h"
#include "setup/resources/versionconflictdialogids.h"
#include "setup/session/metermessages.h"
#include "setup/verlib/verlib.h"

namespace {

using namespace setup;
namespace fs = std::filesystem;

// Supplies the pixmap for an icon a template names: "11" gets the style's floppy drive at 32 by
// 32, and another name gets a null pixmap.
QPixmap installerIcon(const QString& name) {
    if (name == QLatin1String("11")) {
        return QApplication::style()->standardIcon(QStyle::SP_DriveFDIcon).pixmap(32, 32);
    }
    return {};
}

// Shows the dialog, lets `after` change it, and writes what the window shows.
bool picture(const platform::DialogTemplate& dialogTemplate, platform::DialogBehaviour& behaviour,
             const fs::path& file, const std::function<void(platform::DialogWindow&)>& after = {}) {
    // The window lives only for this call, while the behaviour belongs to the caller and must
    // outlast it.
    platform::QtDialogWindow window(dialogTemplate, behaviour, installerIcon, nullptr);
    window.startModeless(true);
    if (after) {
        // Runs after the start, so its texts and selections are applied to a dialog that is
        // already set up, and before the events are processed, so they appear in the picture.
        after(window);
    }
    // Handling one event can post others, such as a layout followed by a repaint, so several
    // rounds are run before the grab.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
    // Renders the widget itself rather than copying the screen, which is why the offscreen
    // platform is enough.
    const QPixmap image = window.widget().grab();
    const bool saved = image.save(QString::fromStdString(file.string()), "PNG");
    std::printf("%s %s (%dx%d)\n", saved ? "wrote" : "could not write", file.c_str(), image.width(),
                image.height());
    return saved;
}

// Fills the table of function pointers through which the session reaches the version library, here
// with the functions linked into this program.
VersionEntryPoints versionLibrary() {
    VersionEntryPoints library;
    library.VerFindFile = ::VerFindFile;
    library.VerInstallFile = ::VerInstallFile;
    library.GetFileVersionInfoSize = ::GetFileVersionInfoSize;
    library.GetFileVersionInfo = ::GetFileVersionInfo;
    library.VerLanguageName = ::VerLanguageName;
    library.VerQueryValue = ::VerQueryValue;
    return library;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: setup_pictures DIRECTORY\n");
        return 2;
    }
    // Must exist before the first widget, pixmap or style is used.
    QApplication app(argc, argv);
    const fs::path out = argv[1];
    fs::create_directories(out);
    const platform::ModuleHandle meter = platform::LoadLibrary("Meter.DLL");
    // The load alone is not enough: the class "meter" must also be registered, or the progress
    // dialog would have no control to draw.
    if (platform::isLoadError(meter) || !platform::findControlClass("meter")) {
        std::fprintf(stderr, "setup_pictures: cannot load Meter.DLL\n");
        return 1;
    }
    // Declared before the session that is given them, so they are destroyed after it.
    platform::QtDialogHost dialogs;
    platform::ScriptedMessageBoxes boxes;
    platform::StatvfsFreeSpace space;
    SetupSession session(SetupServices{dialogs, boxes, space});
    // The session gets only the address, so this table must stay in place while the dialogs run.
    const VersionEntryPoints library = versionLibrary();
    session.versionLibrary = &library;
    // The settings come from a text in memory, and the paths below are fixed too, so no
    // installation disk is needed to fill the dialogs.
    ParseSetupInf("[App]\r\nAppName=Internet Tick Wise\r\nDefDir=~/kronodex\r\n[End]\r\n",
                  session.inf);
    session.SourceRoot = "/media/cdrom/kronodex/";
    session.DestDir = "/home/alice/kronodex";

    // The &= operator does not short-circuit: if the second picture fails, the later ones are
    // still written, and the exit code is 1.
    bool ok = true;
    InitializingDialogBehaviour initializing(session);
    ok &= picture(resources::InitializingDialog(), initializing, out / "setup-dialog1.png");
    DestDirDialogBehaviour destination(session);
    ok &= picture(resources::DestDirDialog(), destination, out / "setup-dialog2.png");
    DiskPromptBehaviour disk(session, "Internet Tick Wise Disk 2");
    ok &= picture(DiskPromptDialogTemplate(), disk, out / "setup-dialog3.png");
    ProgressDialogBehaviour progress(session);
    // Sets the total before the completed count: 3 of 8 is 37.5 per cent, a copy caught partway.
    ok &= picture(ProgressDialogTemplate(), progress, out / "setup-dialog4.png",
                  [](platform::DialogWindow& d) {
                      d.setText(resources::kProgressPhase, "Copying files...");
                      d.setText(resources::kProgressItem, "Main program");
                      SendMeterMessage(d, resources::kProgressMeter, MeterSetTotal, 8);
                      SendMeterMessage(d, resources::kProgressMeter, MeterSetCompleted, 3);
                  });
    // Both paths start from the program's own directory, so the working directory does not matter.
    const fs::path bin = platform::programDirectory();
    // The flags are combined as a bit mask: the source is older than the installed file, and a
    // temporary copy is left at the destination.
    const VersionConflict conflict{(bin / "VER.DLL").string(), (bin / "setup").string(),
                                   VIF_SRCOLD | VIF_TEMPFILE};
    VersionConflictDialogBehaviour versions(session, conflict);
    ok &= picture(VersionConflictDialogTemplate(), versions, out / "setup-dialog7.png",
                  [](platform::DialogWindow& d) {
                      d.setSelection(resources::kExistingList, 2);
                      d.setSelection(resources::kNewList, 2);
                  });
    // Comes after the last picture, because the library's code must stay loaded while a window
    // with its meter exists; each such window ended when picture() returned.
    platform::FreeLibrary(meter);
    return ok ? 0 : 1;
}
