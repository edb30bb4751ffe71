// The About box: the version texts of the reader it is given, the system's
// figures and the system line.
#include <gtest/gtest.h>

#include <filesystem>

#include "meter/engine/meter.h"
#include "meter/panel/aboutdialog.h"
#include "meter/resources/aboutdialogids.h"
#include "platform/posix/library.h"
#include "platform/posix/versionlibraryreader.h"
#include "tests/meter/panel/panelfixture.h"

namespace ids = meter::resources::aboutids;

namespace paneltest {
namespace {

// Turns the id and text pairs of AboutSystemTexts into a map, so a test can ask for a text by its
// control id. A missing text makes at() throw, which fails the test instead of comparing with an
// empty string.
std::map<int, std::string> SystemTexts(const platform::SystemInfo& system) {
    std::map<int, std::string> texts;
    for (const auto& [id, text] : meter::AboutSystemTexts(system)) {
        texts[id] = text;
    }
    return texts;
}

TEST(AboutSystemTexts, ShowMebibytesThePercentageAndTheSystemLine) {
    platform::FixedSystemInfo system;
    system.availableBytes = 2684354560ull;  // 2.5 GiB: more than 32 bits hold
    system.resourcesPercent = 65;
    auto texts = SystemTexts(system);
    // The figure is the bytes divided by 1048576, with two decimals: 2684354560 / 1048576 = 2560.
    EXPECT_EQ(texts.at(ids::kFreeMemory), "2560.00 Megs");
    EXPECT_EQ(texts.at(ids::kFreeResources), "65% ");
    // Neither version was set above, so these are the defaults of FixedSystemInfo.
    EXPECT_EQ(texts.at(ids::kSystem), "(Linux 6.1  - glibc 2.36)");

    // 1572864 / 1048576 = 1.5, so the fraction must survive the division.
    system.availableBytes = 1572864;
    // A percentage of -1 gives a word in place of the number and its percent sign.
    system.resourcesPercent = -1;
    // Major and minor are separate numbers, so minor 10 must print as 5.10 and not shrink to 5.1.
    system.kernelVersion = {"Linux", 5, 10};
    system.libraryVersion = {"glibc", 2, 31};
    texts = SystemTexts(system);
    EXPECT_EQ(texts.at(ids::kFreeMemory), "1.50 Megs");
    EXPECT_EQ(texts.at(ids::kFreeResources), "Unknown");
    EXPECT_EQ(texts.at(ids::kSystem), "(Linux 5.10  - glibc 2.31)");

    system.resourcesPercent = 0;  // none free is a figure, not "Unknown"
    EXPECT_EQ(SystemTexts(system).at(ids::kFreeResources), "0% ");
}

TEST_F(PanelTest, AboutWithoutVersionInformationKeepsTheTemplateTexts) {
    startWith();
    platform::VersionLibraryReader versions;
    // The services are given the address of this local, so it has to outlive the dialog run below.
    meter->services().versions = &versions;
    system.program = "/proc/self/exe";  // a test program has none
    system.availableBytes = 1048576 * 3;
    system.resourcesPercent = 40;
    meter::RunAboutDialog(meter->model());
    // No script was queued, so the checks use the snapshot the host took as the dialog opened.
    const auto& init = dialogs.lastRun("AboutDialog")->atInit;
    EXPECT_EQ(init.caption, "About Kronodex\xC2\xA9");
    EXPECT_TRUE(init.centred);
    EXPECT_EQ(init.text(ids::kProductName), "(Product Name)");
    EXPECT_EQ(init.text(ids::kVersion), "(Version No.)");
    EXPECT_EQ(init.text(ids::kCopyright), "(Legal Copyright)");
    EXPECT_EQ(init.text(ids::kFreeMemory), "3.00 Megs");
    EXPECT_EQ(init.text(ids::kFreeResources), "40% ");
    EXPECT_EQ(init.text(ids::kSystem), "(Linux 6.1  - glibc 2.36)");

    // A meter given no system information and no reader shows the template's texts.
    meter->services().systemInfo = nullptr;
    meter->services().versions = nullptr;
    meter::RunAboutDialog(meter->model());
    const auto& bare = dialogs.lastRun("AboutDialog")->atInit;
    EXPECT_EQ(bare.text(ids::kProductName), "(Product Name)");
    // The first run showed 3.00 Megs here, so the template's own figure proves that nothing was
    // filled in.
    EXPECT_EQ(bare.text(ids::kFreeMemory), "23.56 Megs");
    EXPECT_EQ(bare.text(ids::kSystem), "(Windows 3.10  -  MS-DOS 5.0)");
}

#if defined(KRONODEX_BINARY) && defined(KRONODEX_VERSION_LIBRARY_DIR)
// This fixture exists only in builds that name both the program and the directory of its version
// library.
class WithVersionLibrary : public PanelTest {
protected:
    void SetUp() override { platform::setProgramDirectory(KRONODEX_VERSION_LIBRARY_DIR); }
    // Emptied again so that later tests in the same process do not find this directory.
    void TearDown() override { platform::setProgramDirectory({}); }
};

TEST_F(WithVersionLibrary, AboutShowsTheProgramsOwnVersionInformation) {
    startWith();
    platform::VersionLibraryReader versions;
    meter->services().versions = &versions;
    // The built meter is named here, not the test program, because the version texts come from the
    // named program.
    system.program = KRONODEX_BINARY;
    meter::RunAboutDialog(meter->model());
    const auto& init = dialogs.lastRun("AboutDialog")->atInit;
    EXPECT_EQ(init.text(ids::kProductName), "Internet Tickwise\xC2\xA9");
    EXPECT_EQ(init.text(ids::kVersion), "Version 2.1d");
    // The developers are named once: by the company line under the copyright.
    EXPECT_EQ(init.text(ids::kCopyright), "Copyright \xC2\xA9 2026");
    EXPECT_EQ(init.text(ids::kCompany), "Kronodex developers");
}
#endif

}  // namespace
}  // namespace paneltest
