/*
 * Fills a read-only box with the program's version texts and a few system figures, then runs it
 * modally. RunAboutDialog builds the behaviour on its own stack and hands it to the dialog
 * service; onInit then does all the filling. Version texts come first, from the program's own
 * file, followed by the three lines that AboutSystemTexts formats.
 */
#include "meter/panel/aboutdialog.h"

#include <cstdio>
#include <optional>

#include "meter/engine/metermodel.h"
#include "meter/panel/readonlydialog.h"
#include "meter/resources/aboutdialog.h"
#include "meter/resources/aboutdialogids.h"
#include "platform/systeminfo.h"
#include "platform/versionreader.h"

namespace meter {

namespace ids = resources::aboutids;

namespace {

class AboutDialogBehaviour final : public ReadOnlyDialogBehaviour {
public:
    using ReadOnlyDialogBehaviour::ReadOnlyDialogBehaviour;

    void onInit(platform::DialogWindow& dialog) override {
        SuspendStayOnTop(dialog);
        // Without system or version information the fields keep their template texts.
        if (const platform::SystemInfo* system = meter().services().systemInfo) {
            // The version reader needs the program's path from the system object, so without that
            // object neither group of fields is filled.
            if (const platform::VersionReader* versions = meter().services().versions) {
                ShowVersion(dialog, versions->read(system->programFile()));
            }
            for (const auto& [id, text] : AboutSystemTexts(*system)) {
                dialog.setText(id, text);
            }
        }
        dialog.centerOnDesktop();
    }

private:
    static void ShowVersion(platform::DialogWindow& dialog,
                            const std::optional<platform::VersionTexts>& texts) {
        if (texts) {
            Show(dialog, ids::kProductName, texts->fileDescription);
            Show(dialog, ids::kVersion, "Version " + texts->fileVersion);
            Show(dialog, ids::kCopyright, texts->legalCopyright);
            Show(dialog, ids::kCompany, texts->companyName);
        }
    }
    // An empty text leaves the template's wording in place. The version line does not take that
    // way, since its prefix makes it non-empty.
    static void Show(platform::DialogWindow& dialog, int id, const std::string& text) {
        if (!text.empty()) {
            dialog.setText(id, text);
        }
    }
};

}  // namespace

std::vector<std::pair<int, std::string>> AboutSystemTexts(const platform::SystemInfo& system) {
    // 268435456 bytes come out as "256.00 Megs".
    char memory[48];
    // Mebibytes: bytes / 1024 / 1024.
    std::snprintf(memory, sizeof memory, "%.2f Megs",
                  static_cast<double>(system.availableMemoryBytes()) / (1024.0 * 1024.0));
    // A negative percentage shows as Unknown; zero still counts as a figure and prints "0% ".
    const int percent = system.freeResourcesPercent();
    char resources[16];
    if (percent >= 0) {
        std::snprintf(resources, sizeof resources, "%d%% ", percent);
    } else {
        std::snprintf(resources, sizeof resources, "Unknown");
    }
    const platform::SoftwareVersion kernel = system.kernel();
    const platform::SoftwareVersion library = system.cLibrary();
    char line[160];
    // The precision caps each name at 40 bytes, so both names, four numbers and the punctuation
    // fit in the buffer.
    std::snprintf(line, sizeof line, "(%.40s %d.%d  - %.40s %d.%d)", kernel.name.c_str(),
                  kernel.major, kernel.minor, library.name.c_str(), library.major, library.minor);
    return {{ids::kFreeResources, resources}, {ids::kFreeMemory, memory}, {ids::kSystem, line}};
}

int RunAboutDialog(MeterModel& meter) {
    AboutDialogBehaviour behaviour(meter);
    return meter.services().dialogs.runModal(resources::AboutDialog(), behaviour);
}

}  // namespace meter
