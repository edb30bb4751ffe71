// The control panel of the whole meter in this process on Qt's offscreen
// platform: a double click on the readout opens the main display with the
// engine's counters; its Setup changes the start day and saves it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <ctime>
#include <functional>

#include "meter/app/meterapp.h"
#include "meter/engine/meter.h"
#include "meter/engine/monthtable.h"
#include "platform/profile.h"
#include "platform/widgets/arrowpair.h"
#include "platform/widgets/readoutwidget.h"
#include "tests/meter/app/meterprocess.h"
#include "tests/support/tempdir.h"

namespace {

// Finds a descendant by its object name, so id 107 looks for "ctl_107". The result is null when no
// child has that name or when the child is not a Widget.
template <typename Widget = QWidget>
Widget* Control(QWidget& dialog, int id) {
    return dialog.findChild<Widget*>(QStringLiteral("ctl_%1").arg(id));
}

// Reads the text through Qt's property system, so one helper serves labels, edits and buttons
// alike. A missing control gives "?", which shows up in a failed comparison instead of crashing
// the test.
QString Text(QWidget& dialog, int id) {
    QWidget* control = Control(dialog, id);
    return control ? control->property("text").toString() : QStringLiteral("?");
}

// The visible top-level widget that `match` accepts, or null.
QWidget* FindWindow(const std::function<bool(QWidget&)>& match) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Hidden windows are passed over, so a dialog that is closed but not yet deleted counts as
        // gone.
        if (w->isVisible() && match(*w)) {
            return w;
        }
    }
    return nullptr;
}

QWidget* FindDialog(const char* name) {
    return FindWindow([name](QWidget& w) { return w.objectName() == QLatin1String(name); });
}

// Polls every 20 ms until `step` says it is done or `seconds` have passed.
bool RunUntil(double seconds, const std::function<bool()>& step) {
    QEventLoop loop;
    bool done = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // If another event loop is running inside this one, quit() takes effect only when that one
        // returns; the flag keeps a finished step from being run again by polls in between.
        if (!done && step()) {
            done = true;
            loop.quit();
        }
    });
    // With the loop as its context, the timeout is dropped when the loop is destroyed after an
    // early finish. On a timeout `done` is still false.
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    poll.start(20);
    loop.exec();
    return done;
}

TEST(ControlPanelInProcess, ReadoutOpensTheDisplayAndSetupSavesTheStartDay) {
    // Declared before the program, so the folder that holds its log is destroyed after it.
    testsupport::TempDir dir;
    testsupport::IsolatedHome home(dir.path());
    testsupport::writeFile(home.configDir() / "Kronodex.ini",
                           apptest::SettingsText(dir.path(), "CarrierDetect=1\nSeekAddress=0\n",
                                                 "[CumulTime]\nnOrgHours=12\nnOrgMinutes=3\n"
                                                 "[LeftTime]\nnLeftHours=37\nnLeftMinutes=57\n"));
    const auto key = [](const char* name) {
        return platform::GetPrivateProfileString("Service", name, "?", 32, "Kronodex.ini");
    };
    // Taken before the program runs. A missing key reads as "?", on which stoi throws and ends the
    // test here.
    const int day = std::stoi(key("iDayOfMonth"));
    const int month = std::stoi(key("iMonthIndex"));
    meter::MonthTable months;
    months.SetYear(std::stoi(key("iYear")));
    // One press moves the day on by one and wraps after the month's last: in a month of 30 days,
    // 14 gives 15 and 30 gives 1.
    const int expectedDay = day + 1 > months[month].days ? 1 : day + 1;

    meter::MeterProgram program((dir.path() / "Kronodex.DAT").string());
    program.Start();
    auto* readout = qobject_cast<platform::ReadoutWidget*>(
        FindWindow([](QWidget& w) { return qobject_cast<platform::ReadoutWidget*>(&w); }));
    ASSERT_NE(readout, nullptr);

    // The state names what the next poll waits for. A poll takes at most one step, and returns
    // false until the window it needs is there.
    enum class Step { Open, Main, Setup, Question, Saved, Closed } step = Step::Open;
    QStringList mainTexts;
    QString question;
    const bool finished = RunUntil(30, [&] {
        // Looked up afresh on every poll, because the dialogs come and go between polls.
        QWidget* main = FindDialog("DialogMain");
        QWidget* setup = FindDialog("DialogParam");
        auto* box = qobject_cast<QMessageBox*>(FindDialog("messageBox"));
        switch (step) {
            case Step::Open:
                QTest::mouseDClick(readout, Qt::LeftButton);
                step = Step::Main;
                return false;
            case Step::Main:
                if (!main) {
                    return false;
                }
                EXPECT_FALSE(readout->isEnabled()) << "the readout waits while the panel runs";
                mainTexts = {main->windowTitle(), Text(*main, 107), Text(*main, 102),
                             Text(*main, 510), Text(*main, 503)};
                step = Step::Setup;
                // Posted rather than clicked here: a click that opens a modal dialog may not
                // return until that dialog closes, and this callback has to return for polling to
                // go on.
                QTimer::singleShot(
                    0, [main] { QTest::mouseClick(Control(*main, 114), Qt::LeftButton); });
                return false;
            case Step::Setup:
                if (!setup) {
                    return false;
                }
                EXPECT_EQ(setup->windowTitle(), "Parameter Setup");
                EXPECT_EQ(setup->parentWidget(), main);
                // The arrow comes before the click on control 1, so that there is a change for the
                // question to ask about.
                QTest::mouseClick(Control<platform::ArrowPair>(*setup, 115)->secondArrow(),
                                  Qt::LeftButton);
                step = Step::Question;
                QTimer::singleShot(
                    0, [setup] { QTest::mouseClick(Control(*setup, 1), Qt::LeftButton); });
                return false;
            case Step::Question:
                if (!box) {
                    return false;
                }
                question = box->windowTitle() + "|" + box->text();
                EXPECT_EQ(box->parentWidget(), setup) << "the question stays on top of the setup";
                step = Step::Saved;
                QTimer::singleShot(
                    0, [box] { QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton); });
                return false;
            case Step::Saved:
                // Goes on only when the question and the setup are both gone and the main display
                // is still open.
                if (setup || box || !main) {
                    return false;
                }
                step = Step::Closed;
                QTimer::singleShot(
                    0, [main] { QTest::mouseClick(Control(*main, 1), Qt::LeftButton); });
                return false;
            case Step::Closed:
                return !main && readout->isEnabled();
        }
        return false;
    });
    // On a timeout the number printed is the step that was being waited for, such as 3 when the
    // question never appeared.
    EXPECT_TRUE(finished) << static_cast<int>(step);
    // The two times come from the settings written above: 12 hours 3 minutes and 37 hours 57
    // minutes.
    EXPECT_EQ(mainTexts, (QStringList{"Internet Tickwise\u00A9", "12:03:00", "37:57:00",
                                      "Not Active", "Not Resolved"}));
    EXPECT_EQ(question, "Warning!|Parameters have changed...\nSave Before Exiting?");
    EXPECT_EQ(key("iDayOfMonth"), std::to_string(expectedDay));
    // Sent only after the saved day has been read back, so that check rests on what Setup wrote
    // and not on anything done at the session's end.
    program.meter().dispatch(platform::WM_QUERYENDSESSION, 0, 0);
}

}  // namespace
