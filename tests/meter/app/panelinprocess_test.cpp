// The whole meter in this process on Qt's offscreen platform: Status and About
// open from the readout's menu, and About shows the built program's version
// information read through the version library.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTimer>
#include <QtTest/QTest>

#include "meter/app/meterapp.h"
#include "meter/engine/meter.h"
#include "platform/posix/library.h"
#include "platform/simulated/fixedsysteminfo.h"
#include "tests/meter/app/meterprocess.h"
#include "tests/support/tempdir.h"

namespace {

// Runs the program inside the test process and drives its readout menu with synthetic clicks.
// SetUp writes the settings before a test builds the program; openFromMenu then picks an item, and
// a timer reads and closes the dialog that comes up. The texts go back in a map keyed by control
// id.
class PanelInProcess : public testing::Test {
protected:
    testsupport::TempDir dir;
    // Built from dir.path(), so it has to stay declared after dir.
    testsupport::IsolatedHome home{dir.path()};

    void SetUp() override {
        testsupport::writeFile(home.configDir() / "Kronodex.ini",
                               apptest::SettingsText(dir.path(), "StayOnTop=1\n"));
    }

    // Chooses the readout menu's item `item` and returns the texts of the given
    // controls of the dialog named `name` that it opens; the dialog is closed.
    std::map<int, std::string> openFromMenu(meter::MeterProgram& program, const QString& item,
                                            const QString& name, const std::vector<int>& ids) {
        std::map<int, std::string> texts;
        QWidget* readout = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->inherits("platform::ReadoutWidget") && w->isVisible()) {
                readout = w;
            }
        }
        EXPECT_NE(readout, nullptr);
        if (!readout) {
            return texts;
        }
        // The timer runs before the click because a modal dialog may hold control in its own event
        // loop; only a callback can then read and close it.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != name) {
                return;
            }
            // Keys 0 and -1 carry the caption and the topmost state beside the control ids. The
            // first entry also makes the map non-empty, which is what the wait below looks for.
            texts[0] = dialog->windowTitle().toStdString();
            texts[-1] = program.meter().model().topmostNow() ? "on top" : "suspended";
            for (const int id : ids) {
                auto* control = dialog->findChild<QWidget*>(QString("ctl_%1").arg(id));
                // "?" marks a control that was not found, as distinct from one with an empty text.
                texts[id] = control ? control->property("text").toString().toStdString() : "?";
            }
            dialog->close();
        });
        poll.start(10);
        QTest::mouseClick(readout, Qt::RightButton);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        EXPECT_NE(menu, nullptr);
        if (menu) {
            for (QAction* action : menu->actions()) {
                // The match is on the full text, so callers pass the mnemonic's & and the dots
                // too.
                if (action->text() == item) {
                    menu->hide();
                    action->trigger();
                }
            }
        }
        // The menu's command arrives on the next turn of the event loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !texts.empty(); }, 5000));
        return texts;
    }
};

TEST_F(PanelInProcess, StatusAndAboutOpenFromTheReadoutsMenu) {
    meter::MeterProgram program((dir.path() / "Kronodex.DAT").string());
    program.Start();
    platform::FixedSystemInfo system;
    // 512 * 1048576 bytes is what About must show as "512.00 Megs", and 50 as "50% ".
    system.availableBytes = 512ull * 1048576;
    system.resourcesPercent = 50;
#if defined(KRONODEX_BINARY)
    platform::setProgramDirectory(std::filesystem::path(KRONODEX_BINARY).parent_path());
    system.program = KRONODEX_BINARY;
#endif
    program.meter().services().systemInfo = &system;

    auto texts = openFromMenu(program, "S&tatus...", "DialogStatus", {605, 606, 611});
    EXPECT_EQ(texts[0], "Kronodex\xC2\xA9 Status");
    // Read while the dialog was open; the check of topmostNow() after it closed expects 1 again.
    EXPECT_EQ(texts[-1], "suspended");
    EXPECT_EQ(texts[605], "Com1");
    EXPECT_EQ(texts[606], "Always");
    EXPECT_EQ(texts[611], "5 minute(s)");
    EXPECT_EQ(program.meter().model().topmostNow(), 1);

    texts =
        openFromMenu(program, "&About Kronodex\xC2\xA9 ...", "AboutDialog", {104, 105, 120, 103});
    EXPECT_EQ(texts[0], "About Kronodex\xC2\xA9");
#if defined(KRONODEX_BINARY)
    EXPECT_EQ(texts[104], "Internet Tickwise\xC2\xA9");
    EXPECT_EQ(texts[105], "Version 2.1d");
#endif
    EXPECT_EQ(texts[120], "512.00 Megs");
    EXPECT_EQ(texts[103], "50% ");
    // The stored choice stays 1 although the window's topmost state was suspended meanwhile.
    EXPECT_EQ(program.meter().model().settings().StayOnTop, 1);
    // The checks above are all EXPECTs, which do not leave the test, so this reset also runs after
    // a failed one.
    platform::setProgramDirectory({});
}

}  // namespace
