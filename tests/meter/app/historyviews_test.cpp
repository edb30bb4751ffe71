// The log viewer and the usage statistics run by the whole meter in this process
// on the real Qt faces (offscreen platform): what the user sees and what the
// log holds afterwards.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "meter/app/meterapp.h"
#include "meter/engine/detection.h"
#include "meter/engine/meter.h"
#include "meter/resources/logreaddialog.h"
#include "meter/resources/logreaddialogids.h"
#include "meter/resources/statsdialog.h"
#include "meter/resources/statsdialogids.h"
#include "meter/views/logreaddialog.h"
#include "meter/views/statsdialog.h"
#include "platform/messages.h"
#include "platform/widgets/bargauge.h"
#include "platform/widgets/qtdialoghost.h"
#include "tests/meter/app/meterprocess.h"
#include "tests/support/modeledit.h"
#include "tests/support/tempdir.h"

namespace {

namespace logread = meter::resources::logread;
namespace stats = meter::resources::stats;

// Lines end in different ways, as the saved file must keep them: the LOGON line in \r\r\n, the
// LOGOFF line in \r\n, followed by an empty line of \r\r\n. The viewer shows every one of these
// endings as a single line break. The duration is the difference of the two times, 20:59:12 less
// 19:59:12.
constexpr const char* kLog =
    "LOGON  -> Sun Dec 03 19:59:12 1995\r\r\n"
    "LOGOFF -> Sun Dec 03 20:59:12 1995      (01:00:00)\r\n\r\r\n";

// A closed dialog can stay among the top-level widgets until it is deleted, so the visible check
// matters as much as the name. Null means the dialog is not on screen yet, and the polling caller
// then simply tries again.
QDialog* OpenDialog(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (dialog && dialog->isVisible() && dialog->objectName() == name) {
            return dialog;
        }
    }
    return nullptr;
}

// Calls `act` once the dialog of that name shows; closes it afterwards should
// `act` leave it open, so that a failing test cannot hang.
void WhenShown(const QString& name, std::function<void(QDialog&)> act) {
    // On the heap, because this function returns before the dialog exists. The caller goes on to
    // open the dialog modally, and the timer fires from that dialog's own event loop. The lambda
    // copies name and act for the same reason. WhenShown must therefore be called before the
    // blocking call that opens the dialog.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, name, act] {
        QDialog* dialog = OpenDialog(name);
        // Being visible is not enough: the dialog must also be the active modal widget, so that
        // its modal loop is running and input reaches it.
        if (!dialog || QApplication::activeModalWidget() != dialog) {
            return;
        }
        // Stopped before act runs, since act may process events itself (qWait, a message box) and
        // a running timer would then call act a second time. deleteLater, because the timer is
        // still emitting the signal that runs this lambda.
        poll->stop();
        poll->deleteLater();
        act(*dialog);
        // A failed ASSERT in act leaves only the lambda, with the dialog still open and its caller
        // blocked. The queued call ends the dialog in that case. QPointer turns null if the dialog
        // has been deleted by then.
        QTimer::singleShot(0, [dialog = QPointer<QDialog>(dialog)] {
            if (dialog && dialog->isVisible()) {
                dialog->done(-1);
            }
        });
    });
    poll->start(20);
}

// Answers the next message box with `button`, recording its text and caption.
void AnswerNextBox(QMessageBox::StandardButton button, std::string* text,
                   std::string* caption = nullptr) {
    // Arm this before the action that opens the box: the box blocks that action in its own event
    // loop, and only this timer can answer it there. The strings are written later through the
    // pointers, so they must outlive the box.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        *text = box->text().toStdString();
        if (caption) {
            *caption = box->windowTitle().toStdString();
        }
        // Text and caption are read before the click, as the click closes the box. The box must
        // offer the given button, since button() returns null for one it does not have.
        box->button(button)->click();
    });
    poll->start(20);
}

// Members are destroyed in reverse order, so the program goes first, while the home folder and the
// temporary directory with its settings and log are still there. Keep program declared last.
class HistoryViews : public testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::IsolatedHome home{dir.path()};
    std::filesystem::path logPath() const { return dir.path() / "Kronodex.DAT"; }
    std::string log() const { return testsupport::readFile(logPath()); }

    // The settings file is written before the program is built, so the start already reads it. A
    // test that needs a log in place writes it before calling this.
    void startMeter(const std::string& status = "", const std::string& more = "") {
        testsupport::writeFile(home.configDir() / "Kronodex.ini",
                               apptest::SettingsText(dir.path(), status, more));
        program = std::make_unique<meter::MeterProgram>(logPath().string());
        program->Start();
    }
    // Valid only after startMeter(), as program is null until then.
    meter::Meter& meter() { return program->meter(); }

    std::unique_ptr<meter::MeterProgram> program;
};

TEST_F(HistoryViews, ViewerShowsTheLogAndYesSavesExactlyTheTextAreasBytes) {
    testsupport::writeFile(logPath(), kLog);
    startMeter();
    // The baseline for the last check: the viewer registers with the model while it is open and
    // must have removed itself when it returns.
    const std::size_t programsOwn = meter().model().listenerCount();  // the readout and the tray
    std::string question, caption;
    bool checked = false;
    WhenShown("LogReadDialog", [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Internet Daily Log");
        auto* edit = dialog.findChild<QPlainTextEdit*>("ctl_102");
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->toPlainText().toStdString(),
                  "LOGON  -> Sun Dec 03 19:59:12 1995\n"
                  "LOGOFF -> Sun Dec 03 20:59:12 1995      (01:00:00)\n\n");
        EXPECT_EQ(dialog.focusWidget(), edit);
        EXPECT_EQ(edit->textCursor().position(), 0);
        EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(0, 0, 128));
        EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(0, 255, 255));
        ASSERT_NE(dialog.findChild<QMenuBar*>("EditMenu"), nullptr);
        auto* date = dialog.findChild<QLabel*>("ctl_300");
        ASSERT_NE(date, nullptr);
        EXPECT_EQ(date->text().size(), 25);  // the date text and a newline
        QTest::keyClicks(edit, "Note");
        QTest::keyClick(edit, Qt::Key_Return);
        // A plain QDialog closes on Escape, which would drop the typed text here.
        QTest::keyClick(edit, Qt::Key_Escape);  // ignored
        EXPECT_TRUE(dialog.isVisible());
        // Set up before the click, because mouseClick does not return until the question has been
        // answered.
        AnswerNextBox(QMessageBox::Yes, &question, &caption);
        QTest::mouseClick(dialog.findChild<QPushButton*>("ctl_1"), Qt::LeftButton);
        checked = true;
    });
    // Blocks until the dialog is closed, so everything in the lambda above happens during this
    // call.
    EXPECT_EQ(meter::RunLogReadDialog(meter().model()), 0);
    // Without this the test could pass with the lambda not run at all, or left early by an ASSERT.
    EXPECT_TRUE(checked);
    EXPECT_EQ(question, "Log data has changed!\nSave changes?");
    EXPECT_EQ(caption, "Warning");
    // The typed line gets \r\n, while the old text keeps its \r\r\n endings although the text area
    // showed them as plain line breaks.
    EXPECT_EQ(log(), std::string("Note\r\n") + kLog);
    EXPECT_EQ(meter().model().listenerCount(), programsOwn) << "the viewer has left";
}

TEST_F(HistoryViews, SessionLoggedOffWhileTheViewerIsOpenKeepsItsLogOff) {
    // No trigger and no carrier test: detection logs on after a second.
    startMeter("CarrierDetect=0\nSeekAddress=0\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return meter().model().connected(); }, 5000));
    // The log as the viewer will load it, with the LOGON entry and no LOGOFF yet.
    const std::string logged = log();
    std::string question;
    WhenShown("LogReadDialog", [&](QDialog& dialog) {
        auto* edit = dialog.findChild<QPlainTextEdit*>("ctl_102");
        edit->moveCursor(QTextCursor::End);
        QTest::keyClicks(edit, "checked");
        // Appends the LOGOFF entry to the file behind the viewer's back. Saving the text area
        // alone would overwrite the file and lose that entry.
        meter().LogOff();  // the session ends while the viewer is open
        ASSERT_NE(log().find("LOGOFF -> "), std::string::npos);
        AnswerNextBox(QMessageBox::Yes, &question);
        dialog.close();
    });
    meter::RunLogReadDialog(meter().model());
    EXPECT_EQ(question, "Log data has changed!\nSave changes?");
    const std::string saved = log();
    // rfind from position 0 can match only at the start, so this is a prefix test; the time after
    // the arrow varies. "LOGOFF" follows "checked" directly because the edit ended without a line
    // break.
    EXPECT_EQ(saved.rfind(logged + "checked" + "LOGOFF -> ", 0), 0u) << saved;
}

TEST_F(HistoryViews, CaretGoesToTheStartOnceNotOnRepaintsOrClockTicks) {
    testsupport::writeFile(logPath(), kLog);
    startMeter();
    WhenShown("LogReadDialog", [&](QDialog& dialog) {
        auto* edit = dialog.findChild<QPlainTextEdit*>("ctl_102");
        auto* date = dialog.findChild<QLabel*>("ctl_300");
        edit->moveCursor(QTextCursor::End);
        const int end = edit->textCursor().position();
        const QString opened = date->text();
        // Longer than a second, so that the seconds in the date line must differ. The timer
        // message is then dispatched by hand, which makes the refresh independent of when the real
        // timer fires.
        QTest::qWait(1100);
        meter().dispatch(platform::WM_TIMER, meter::kClockTimer, 0);
        dialog.repaint();
        QApplication::processEvents();
        EXPECT_NE(date->text(), opened);  // the clock refreshed the date line
        EXPECT_EQ(edit->textCursor().position(), end);
        dialog.close();  // untouched: no question
    });
    meter::RunLogReadDialog(meter().model());
    EXPECT_EQ(log(), kLog);
}

TEST_F(HistoryViews, StatisticsShowTheFiguresAndTheBlueGauge) {
    startMeter("", "[LeftTime]\nnLeftHours=13\nDebitMode=0\n");
    // The allowance is set in the running model, the hours left come from the settings file. 13 of
    // 35 is 37.14 percent, shown as 37, and the gauge takes the same pair as value and maximum.
    metertest::Edit(meter()).settings().iHourPerMonth = 35;
    WhenShown("StatsDialog", [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Internet Usage Statistics");
        EXPECT_EQ(dialog.findChild<QLabel*>("ctl_180")->text(), "13/35   (37%)");
        EXPECT_TRUE(dialog.findChild<QLabel*>("ctl_181")->text().endsWith("   (100%)"));
        auto* gauge = dialog.findChild<platform::BarGauge*>("ctl_103");
        ASSERT_NE(gauge, nullptr);
        EXPECT_EQ(gauge->maximum(), 35);
        EXPECT_EQ(gauge->value(), 13);
        EXPECT_EQ(gauge->barColor(), QColor(0, 0, 255));
        EXPECT_FALSE(dialog.findChild<QWidget*>("ctl_106")->isVisible());
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isVisible());
        QTest::mouseClick(dialog.findChild<QPushButton*>("ctl_1"), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(meter::RunStatsDialog(meter().model()), 0);
}

TEST_F(HistoryViews, BadLogsAndAFutureBillingStartOpenBothViews) {
    startMeter("", "[Service]\niYear=2090\niDaysInMonth=0\niHourPerMonth=0\n");
    // Four logs that are hard to read: 10 MiB without a line break, arbitrary bytes, a directory,
    // and a FIFO, on which an ordinary blocking open for reading would wait for a writer that does
    // not come.
    const std::vector<std::function<void()>> makers = {
        [&] { testsupport::writeFile(logPath(), std::string(10 << 20, 'x')); },
        [&] {
            std::string noise;
            // Arbitrary but the same in every run: i = 0 gives byte 0, i = 1 gives 239, i = 3
            // gives 206. The largest sum is about 237 million, which fits an int.
            for (int i = 0; i < 30000; ++i) {
                noise += static_cast<char>((i * 7919 + i / 3) & 0xFF);
            }
            testsupport::writeFile(logPath(), noise);
        },
        [&] { std::filesystem::create_directory(logPath()); },
        [&] { ASSERT_EQ(::mkfifo(logPath().c_str(), 0600), 0); },
    };
    for (const auto& make : makers) {
        // remove_all also takes away the directory of an earlier round and accepts a path that
        // does not exist.
        std::filesystem::remove_all(logPath());
        make();
        bool shown = false;
        WhenShown("LogReadDialog", [&](QDialog& dialog) {
            shown = true;
            dialog.close();
        });
        meter::RunLogReadDialog(meter().model());
        EXPECT_TRUE(shown);
    }
    // The monthly hours divide the percentage, so zero must be caught and shown as 0%.
    metertest::Edit(meter()).settings().iDaysInMonth = 0;
    metertest::Edit(meter()).settings().iHourPerMonth = 0;
    WhenShown("StatsDialog", [&](QDialog& dialog) {
        EXPECT_TRUE(dialog.findChild<QLabel*>("ctl_180")->text().endsWith("(0%)"));
        dialog.close();
    });
    meter::RunStatsDialog(meter().model());
}

// Every control of each template exists on the real face, with its kind.
struct TemplateCase {
    const char* name;
    // A function pointer, so the template is fetched when the test runs and not while the tests
    // are being registered.
    const platform::DialogTemplate& (*dialogTemplate)();
};

class HistoryTemplates : public testing::TestWithParam<TemplateCase> {};

// The name is compared with inherits(), so subclasses pass too. Kinds without a case of their own
// give "QWidget", which any widget satisfies: for them only existence is tested.
const char* WidgetClassOf(const platform::ControlTemplate& control) {
    switch (control.kind) {
        case platform::ControlKind::Edit:
            return (control.style & platform::StyleMultiLine) ? "QPlainTextEdit" : "QLineEdit";
        case platform::ControlKind::DefPushButton:
        case platform::ControlKind::PushButton:
            return "QPushButton";
        case platform::ControlKind::Static:
            return "QLabel";
        case platform::ControlKind::Gauge:
            return "platform::BarGauge";
        default:
            return "QWidget";
    }
}

TEST_P(HistoryTemplates, EveryControlIdExistsWithItsKind) {
    const platform::DialogTemplate& t = GetParam().dialogTemplate();
    // Reacts to nothing, so the dialog shows the bare template and stays open until the timer
    // below calls done().
    struct Inert final : platform::DialogBehaviour {
        void onInit(platform::DialogWindow&) override {}
        void onCommand(platform::DialogWindow&, int, int) override {}
    } inert;
    int checkedControls = 0;
    // Queued before runModal() and run on the first turn of its event loop, when the dialog is the
    // active modal widget.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        for (const auto& control : t.controls) {
            if (control.id == -1) {
                continue;
            }
            QWidget* widget = dialog->findChild<QWidget*>(QString("ctl_%1").arg(control.id));
            ASSERT_NE(widget, nullptr) << control.id;
            EXPECT_TRUE(widget->inherits(WidgetClassOf(control))) << control.id;
            ++checkedControls;
        }
        for (const auto& popup : t.menu.popups) {
            for (const auto& item : popup.items) {
                EXPECT_NE(dialog->findChild<QAction*>(QString("menu_%1").arg(item.id)), nullptr);
            }
        }
        qobject_cast<QDialog*>(dialog)->done(0);
    });
    platform::QtDialogHost host;
    host.runModal(t, inert);
    // Guards against an empty pass, where the lambda did not run or the template had no control
    // with an id.
    EXPECT_GT(checkedControls, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Views, HistoryTemplates,
    testing::Values(TemplateCase{"LogReadDialog", &meter::resources::LogReadDialog},
                    TemplateCase{"StatsDialog", &meter::resources::StatsDialog}),
    [](const auto& tested) { return std::string(tested.param.name); });

// Pictures of both dialogs as the program draws them, written to the folder
// KRONODEX_PICTURES names (docs/pictures for the documentation), else kept
// in the test's folder.
TEST_F(HistoryViews, PicturesOfBothDialogs) {
    testsupport::writeFile(logPath(), std::string(kLog) +
                                          "LOGON  -> Mon Dec 04 08:15:40 1995\r\r\n"
                                          "LOGOFF -> Mon Dec 04 09:02:11 1995"
                                          "      (00:46:31)\r\n\r\r\n");
    startMeter("", "[Service]\niHourPerMonth=35\n[LeftTime]\nnLeftHours=13\n");
    metertest::Edit(meter()).settings().iHourPerMonth = 35;
    const char* env = std::getenv("KRONODEX_PICTURES");
    // A variable that is set but empty counts as unset.
    const std::filesystem::path folder = env && *env ? std::filesystem::path(env) : dir.path();
    for (const char* name : {"LogReadDialog", "StatsDialog"}) {
        QImage picture;
        WhenShown(name, [&](QDialog& dialog) {
            QApplication::processEvents();
            picture = dialog.grab().toImage();
            dialog.close();
        });
        std::string name_(name);
        // Either call blocks until the lambda above has taken the picture and closed the dialog. A
        // picture still null afterwards means the dialog did not show.
        name_ == "LogReadDialog" ? meter::RunLogReadDialog(meter().model())
                                 : meter::RunStatsDialog(meter().model());
        ASSERT_FALSE(picture.isNull()) << name;
        std::string file = name_;
        for (char& c : file) {
            // tolower is undefined for negative values other than EOF, hence the cast through
            // unsigned char. The files become logreaddialog.png and statsdialog.png.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        EXPECT_TRUE(picture.save(QString::fromStdString((folder / (file + ".png")).string())));
    }
}

}  // namespace
