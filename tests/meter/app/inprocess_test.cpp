// The whole meter in this process on Qt's offscreen platform: the start after a
// run that ended during a session shows the recovery dialog for real.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "meter/app/meterapp.h"
#include "meter/engine/meter.h"
#include "meter/resources/dialogupdateids.h"
#include "platform/profile.h"
#include "tests/meter/app/meterprocess.h"
#include "tests/support/tempdir.h"

using namespace meter::resources::dialogupdate;
namespace {

constexpr const char* kLogOnTime = "818020752";   // Sun Dec 03 19:59:12 1995 UTC
// 3300 seconds, or 55 minutes, after the log-on.
constexpr const char* kBackupTime = "818024052";  // 20:54:12

class InProcess : public testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::IsolatedHome home{dir.path()};

    // Leaves what a run that ended during a session leaves: a log-on and a backup time in the
    // settings, and a log whose last LOGON has no LOGOFF.
    void SetUp() override {
        testsupport::writeFile(
            home.configDir() / "Kronodex.ini",
            apptest::SettingsText(dir.path(), "Backup=5\nCarrierDetect=1\n",
                                  std::string("[LastLogON]\nTime=") + kLogOnTime +
                                      "\nBackupTime=" + kBackupTime + "\n"));
        testsupport::writeFile(dir.path() / "Kronodex.DAT",
                               "LOGON  -> Sun Dec 03 19:59:12 1995\r\r\n");
    }
    std::string log() const { return testsupport::readFile(dir.path() / "Kronodex.DAT"); }

    // Runs the start-up; `act` gets the recovery dialog once it is shown.
    std::map<int, std::string> startAndAnswer(const std::function<void(QDialog&)>& act) {
        // Keyed by control id, with the window title under 0. A control that is missing gives "?".
        std::map<int, std::string> texts;
        bool seen = false;
        // May live on the stack, since Start() returns only after the dialog has been answered and
        // the timer is needed no longer than that.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(w);
                if (!seen && dialog && dialog->isVisible() &&
                    dialog->objectName() == "DialogUpdate") {
                    // Set before act is called: act processes events, so this timer can fire again
                    // while the dialog is still visible, and act would run twice.
                    seen = true;
                    for (const int id :
                         {kBackupIntervalControl, kEstimatedEndControl, kLogOnControl}) {
                        auto* control = dialog->findChild<QWidget*>(QString("ctl_%1").arg(id));
                        // Read as a Qt property, so the same line serves labels and edit fields.
                        texts[id] =
                            control ? control->property("text").toString().toStdString() : "?";
                    }
                    texts[0] = dialog->windowTitle().toStdString();
                    act(*dialog);
                }
            }
        });
        poll.start(20);
        // Built after the poll has started, because Start() blocks in the recovery dialog. The
        // program is destroyed on return, so the tests read the log after the meter has ended.
        meter::MeterProgram program((dir.path() / "Kronodex.DAT").string());
        program.Start();
        EXPECT_TRUE(seen);
        return texts;
    }
};

TEST_F(InProcess, RecoveryDialogOkWritesTheEstimatedLogOff) {
    QImage picture;
    int icons = 0;
    const auto texts = startAndAnswer([&](QDialog& dialog) {
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            if (!label->pixmap().isNull() && label->pixmap().size() == QSize(32, 32)) {
                ++icons;  // "LogON3", drawn at its own size
            }
        }
        QApplication::processEvents();
        picture = dialog.grab().toImage();
        auto* ok = dialog.findChild<QPushButton*>("ctl_1");
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text().toStdString(), "&Ok");
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(texts.at(0), "Kronodex Backup Message");
    EXPECT_EQ(texts.at(kLogOnControl).substr(0, 24), "Sun Dec 03 19:59:12 1995");
    // The estimate is the last backup plus half the backup interval: 20:54:12 and 2 minutes 30
    // seconds give 20:56:42. From 19:59:12 that is the 00:57:30 written to the log. substr(0, 24)
    // keeps just the date and time.
    EXPECT_EQ(texts.at(kEstimatedEndControl).substr(0, 24), "Sun Dec 03 20:56:42 1995");
    EXPECT_EQ(texts.at(kBackupIntervalControl), "5 minute(s)");
    EXPECT_EQ(log(),
              "LOGON  -> Sun Dec 03 19:59:12 1995\r\r\n"
              "LOGOFF -> Sun Dec 03 20:56:42 1995      (00:57:30)\r\n\r\r\n");
    EXPECT_EQ(icons, 1);
    // The dialog as the program draws it, for the documentation when
    // KRONODEX_PICTURES_DIR names docs/pictures.
    const char* env = std::getenv("KRONODEX_PICTURES_DIR");
    const std::filesystem::path folder = env && *env ? std::filesystem::path(env) : dir.path();
    EXPECT_TRUE(picture.save(QString::fromStdString((folder / "dialogupdate.png").string())));
}

TEST_F(InProcess, RecoveryDialogClosedWritesNoEntry) {
    startAndAnswer([](QDialog& dialog) { dialog.close(); });
    // Closing the dialog is not OK: the LOGON entry stays without its LOGOFF.
    EXPECT_EQ(log(), "LOGON  -> Sun Dec 03 19:59:12 1995\r\r\n");
}

}  // namespace

namespace {

// Pixels of exactly one colour in the readout's painted lines.
int CountPixels(const QImage& image, QRgb color, int top, int bottom) {
    int n = 0;
    // Rows run from top up to but not including bottom, cut off at the image's height. A null
    // image has height 0 and so counts 0 pixels.
    for (int y = top; y < std::min(bottom, image.height()); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The mask drops the alpha byte, so only red, green and blue are compared. The match
            // is exact: blended pixels at the edges of smoothed letters do not count.
            n += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
        }
    }
    return n;
}

class Readout : public testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::IsolatedHome home{dir.path()};

    // Starts the meter and grabs its readout window.
    QImage grabReadout(const std::string& moreSections) {
        // Each call writes new settings and runs a meter of its own, so one test can compare two
        // states.
        testsupport::writeFile(home.configDir() / "Kronodex.ini",
                               apptest::SettingsText(dir.path(), "", moreSections));
        meter::MeterProgram program((dir.path() / "Kronodex.DAT").string());
        program.Start();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->inherits("platform::ReadoutWidget") && w->isVisible()) {
                // The image is a copy and outlives the widget, which goes with the program on
                // return.
                return w->grab().toImage();
            }
        }
        ADD_FAILURE() << "no readout window";
        // A null image, which lets the caller's own check stop the test.
        return {};
    }
};

TEST_F(Readout, PaintsTheBalanceGreenAndInDebitRed) {
    const QImage normal = grabReadout("[LeftTime]\nnLeftHours=12\nDebitMode=0\n");
    ASSERT_FALSE(normal.isNull());
    EXPECT_GT(CountPixels(normal, qRgb(0, 255, 0), 20, 40), 0);  // second line green
    // Searched over the whole height, so a balance that is not in debit shows no red in either
    // line.
    EXPECT_EQ(CountPixels(normal, qRgb(255, 0, 0), 0, normal.height()), 0);
    // Only the second line changes colour in debit. The first, rows 0 to 19, stays green, so the
    // two bands are counted separately.
    const QImage debit = grabReadout("[LeftTime]\nnLeftHours=3\nDebitMode=1\n");
    EXPECT_GT(CountPixels(debit, qRgb(0, 255, 0), 0, 20), 0);   // first line green
    EXPECT_GT(CountPixels(debit, qRgb(255, 0, 0), 20, 40), 0);  // second line red
}

}  // namespace
