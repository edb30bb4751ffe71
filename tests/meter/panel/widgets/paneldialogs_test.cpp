// The free-time, backup, status and about dialogs as the program draws them:
// every control their behaviour addresses exists with the right kind, the
// behaviours work on the real widgets, every text fits its control, and the
// help window opens and closes with them. With KRONODEX_PICTURES set to a
// folder, the dialogs and the help window are written there as PNG pictures.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <functional>

#include "meter/engine/alerts.h"
#include "meter/engine/meter.h"
#include "meter/panel/aboutdialog.h"
#include "meter/panel/dialogalerts.h"
#include "meter/panel/dialogbackup.h"
#include "meter/panel/dialogoption2.h"
#include "meter/panel/dialogparam.h"
#include "meter/panel/dialogstatus.h"
#include "meter/resources/aboutdialog.h"
#include "meter/resources/aboutdialogids.h"
#include "meter/resources/dialogalerts.h"
#include "meter/resources/dialogalertsids.h"
#include "meter/resources/dialogbackup.h"
#include "meter/resources/dialogbackupids.h"
#include "meter/resources/dialogmain.h"
#include "meter/resources/dialogoption2.h"
#include "meter/resources/dialogoption2ids.h"
#include "meter/resources/dialogparam.h"
#include "meter/resources/dialogparamids.h"
#include "meter/resources/dialogstatus.h"
#include "meter/resources/dialogstatusids.h"
#include "meter/resources/dialogupdate.h"
#include "meter/resources/logreaddialog.h"
#include "meter/resources/logreaddialogids.h"
#include "meter/resources/statsdialog.h"
#include "meter/resources/statsdialogids.h"
#include "platform/posix/library.h"
#include "platform/posix/versionlibraryreader.h"
#include "platform/simulated/fixedsysteminfo.h"
#include "platform/widgets/arrowpair.h"
#include "platform/widgets/qtdialoghost.h"
#include "platform/widgets/qthelpwindow.h"
#include "platform/widgets/staticlabel.h"
#include "tests/meter/engine/meterfixture.h"
#include "tests/platform/widgets/dialogtesting.h"
#include "tests/platform/widgets/textsfit.h"
#include "tests/support/modeledit.h"
#include "tests/support/probebehaviour.h"

using platform::ControlKind;
using testsupport::control;

namespace {

namespace option2 = meter::resources::option2ids;
namespace backup = meter::resources::backupids;
namespace alerts = meter::resources::alertsids;
namespace status = meter::resources::statusids;
namespace about = meter::resources::aboutids;
namespace stats = meter::resources::stats;
namespace logread = meter::resources::logread;

// The Qt widget each kind of control becomes.
bool HasKind(QWidget& dialog, int id, ControlKind kind) {
    // The lookup is by id and widget class together, so a control that exists with another class
    // counts as missing. PushButton and PictureButton both become QPushButton, which means this
    // check cannot tell one from the other. A kind without a case gives false and so fails the
    // expectation instead of passing unnoticed.
    switch (kind) {
        case ControlKind::Radio:
            return control<QRadioButton>(dialog, id) != nullptr;
        case ControlKind::CheckBox:
            return control<QCheckBox>(dialog, id) != nullptr;
        case ControlKind::Edit:
            return control<QLineEdit>(dialog, id) != nullptr;
        case ControlKind::Static:
            return control<platform::StaticLabel>(dialog, id) != nullptr;
        case ControlKind::ArrowPair:
            return control<platform::ArrowPair>(dialog, id) != nullptr;
        case ControlKind::PushButton:
        case ControlKind::PictureButton:
            return control<QPushButton>(dialog, id) != nullptr;
        default:
            return false;
    }
}

// Pairs a template with the controls to look for. The template is held as a function pointer, so
// it is fetched when the dialog is opened and again for the name in a failure message.
struct TemplateControls {
    const platform::DialogTemplate& (*dialogTemplate)();
    std::vector<std::pair<int, ControlKind>> controls;
};

TEST(PanelTemplates, EveryControlTheBehaviourAddressesExistsWithItsKind) {
    const TemplateControls templates[] = {
        {meter::resources::DialogOption2,
         {{option2::kOk, ControlKind::PictureButton},
          {option2::kNormal, ControlKind::Radio},
          {option2::kUnlimited, ControlKind::Radio},
          {option2::kFreeTime, ControlKind::Radio},
          {option2::kFromTo, ControlKind::CheckBox},
          {option2::kDaily, ControlKind::CheckBox},
          {option2::kFromLabel, ControlKind::Static},
          {option2::kToLabel, ControlKind::Static},
          {option2::kDailyLabel, ControlKind::Static},
          {option2::kFromHour, ControlKind::Edit},
          {option2::kFromMinute, ControlKind::Edit},
          {option2::kToHour, ControlKind::Edit},
          {option2::kToMinute, ControlKind::Edit},
          {option2::kDailyHour, ControlKind::Edit},
          {option2::kDailyMinute, ControlKind::Edit},
          {option2::kFromArrows, ControlKind::ArrowPair},
          {option2::kToArrows, ControlKind::ArrowPair},
          {option2::kDailyArrows, ControlKind::ArrowPair}}},
        {meter::resources::DialogBackup,
         {{backup::kOk, ControlKind::PictureButton},
          {backup::kMinutes, ControlKind::Edit},
          {backup::kArrows, ControlKind::ArrowPair}}},
        {meter::resources::DialogAlerts,
         {{alerts::kOk, ControlKind::PushButton},
          {alerts::kEnabled, ControlKind::CheckBox},
          {alerts::kLowBalance, ControlKind::CheckBox},
          {alerts::kLowMinutes, ControlKind::Edit},
          {alerts::kLowArrows, ControlKind::ArrowPair},
          {alerts::kLowLabel, ControlKind::Static},
          {alerts::kDebit, ControlKind::CheckBox},
          {alerts::kFreeEnding, ControlKind::CheckBox},
          {alerts::kFreeMinutes, ControlKind::Edit},
          {alerts::kFreeArrows, ControlKind::ArrowPair},
          {alerts::kFreeLabel, ControlKind::Static},
          {alerts::kPace, ControlKind::CheckBox},
          {alerts::kPaceNote, ControlKind::Static}}},
        {meter::resources::DialogStatus,
         {{status::kOk, ControlKind::PictureButton},
          {status::kHelp, ControlKind::PushButton},
          {status::kAllowance, ControlKind::Static},
          {status::kApplication, ControlKind::Static},
          {status::kCarrierDetect, ControlKind::Static},
          {status::kFromTo, ControlKind::Static},
          {status::kSeekAddress, ControlKind::Static},
          {status::kModem, ControlKind::Static},
          {status::kStayOnTop, ControlKind::Static},
          {status::kSessionDisplay, ControlKind::Static},
          {status::kTimedBackup, ControlKind::Static},
          {status::kDaily, ControlKind::Static}}},
        {meter::resources::AboutDialog,
         {{about::kOk, ControlKind::PictureButton},
          {about::kHelp, ControlKind::PushButton},
          {about::kProductName, ControlKind::Static},
          {about::kVersion, ControlKind::Static},
          {about::kCopyright, ControlKind::Static},
          {about::kCompany, ControlKind::Static},
          {about::kFreeMemory, ControlKind::Static},
          {about::kFreeResources, ControlKind::Static},
          {about::kSystem, ControlKind::Static}}},
    };
    // One host opens the five templates in turn, while each gets a fresh probe, so nothing
    // recorded for one dialog carries over to the next.
    platform::QtDialogHost host;
    for (const auto& t : templates) {
        testsupport::ProbeBehaviour probe;
        testsupport::runOpen(host, t.dialogTemplate(), probe, [&](QDialog& dialog) {
            for (const auto& [id, kind] : t.controls) {
                EXPECT_TRUE(HasKind(dialog, id, kind)) << t.dialogTemplate().name << " " << id;
            }
        });
    }
}

using testsupport::ExpectTextsFit;

// Every help page is reached from the contents, and every link leads to a page.
TEST(PanelHelp, TheContentsReachEveryPageAndNoLinkIsBroken) {
    // entryList gives bare file names such as "contents.html", the same form the links use, so
    // targets can be compared with the list directly.
    const QStringList pages = QDir(QStringLiteral(":/help")).entryList({"*.html"});
    // Without this floor an empty resource folder would let both loops below run zero times and
    // the test pass.
    ASSERT_GE(pages.size(), 2);
    // The capture stops at a quote or a '#', so "readout.html#top" yields "readout.html". A link
    // within the same page, "#top", has no character before the '#' and does not match at all. A
    // web address would be captured and fail as an unknown page.
    const QRegularExpression link(QStringLiteral("href=\"([^\"#]+)"));
    QStringList linkedFromContents;
    for (const QString& page : pages) {
        QFile file(QStringLiteral(":/help/") + page);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("<title>"))) << page.toStdString();
        for (auto match = link.globalMatch(text); match.hasNext();) {
            const QString target = match.next().captured(1);
            EXPECT_TRUE(pages.contains(target))
                << page.toStdString() << " -> " << target.toStdString();
            // Only direct links from the contents are collected. A page linked just from some
            // other page therefore fails the second loop, which has to wait until all pages have
            // been read.
            if (page == QStringLiteral("contents.html")) {
                linkedFromContents << target;
            }
        }
    }
    for (const QString& page : pages) {
        // The contents page is the starting point and need not link to itself.
        if (page != QStringLiteral("contents.html")) {
            EXPECT_TRUE(linkedFromContents.contains(page)) << page.toStdString();
        }
    }
}

// Dialog units follow the font, so the template texts fit at larger desktop
// fonts too: the panel's dialogs (the main display and the setup are tried with
// their longest texts on the Qt panel tests) and the views.
TEST(PanelTemplates, TemplateTextsFitAtLargerFonts) {
    // The longest trigger title the meter accepts, 127 bytes.
    testsupport::ExpectTemplateTextsFit(
        meter::resources::DialogStatus(),
        [](platform::DialogWindow& d) {
            // 70 + 1 + 56 = 127 bytes. W is among the widest letters, and the single space is the
            // one place between words where the text can wrap.
            d.setText(status::kApplication, std::string(70, 'W') + " " + std::string(56, 'W'));
        },
        testsupport::DesktopStyles());
    // The empty function leaves these dialogs with the texts their templates carry; nothing is
    // filled in before measuring.
    for (auto* dialogTemplate : {meter::resources::DialogOption2, meter::resources::DialogBackup,
                                 meter::resources::AboutDialog, meter::resources::DialogUpdate}) {
        testsupport::ExpectTemplateTextsFit(dialogTemplate(), {}, testsupport::DesktopStyles());
    }
    // The alerts with their widest thresholds.
    testsupport::ExpectTemplateTextsFit(
        meter::resources::DialogAlerts(),
        [](platform::DialogWindow& d) {
            d.setText(alerts::kLowMinutes, "600");
            d.setText(alerts::kFreeMinutes, "60");
        },
        testsupport::DesktopStyles());
    // The views with the longest texts they write: a full month of the largest
    // allowance, the widest date.
    testsupport::ExpectTemplateTextsFit(
        meter::resources::StatsDialog(),
        [](platform::DialogWindow& d) {
            // 744 is 31 days of 24 hours, so both lines show a complete 31-day month at 100%.
            d.setText(stats::kHoursText, "744/744   (100%)");
            d.setText(stats::kDaysText, "31/31   (100%)");
        },
        testsupport::DesktopStyles());
    testsupport::ExpectTemplateTextsFit(
        meter::resources::LogReadDialog(),
        [](platform::DialogWindow& d) {
            d.setText(logread::kDateLine, "Wed Sep 29 23:59:59 2027\n");
        },
        testsupport::DesktopStyles());
}

// Renders the window in every run, so a picture that comes out empty fails even when nothing is to
// be written. The file is saved only if the variable is set and not empty. The folder must already
// exist, because QImage::save does not create it and a failed save fails the test.
void SavePicture(QWidget& window, const std::string& name) {
    const char* folder = std::getenv("KRONODEX_PICTURES");
    const QImage picture = window.grab().toImage();
    EXPECT_FALSE(picture.isNull()) << name;
    if (folder && *folder) {
        EXPECT_TRUE(picture.save(QString::fromStdString(std::string(folder) + "/" + name + ".png")))
            << name;
    }
}

// A meter on simulated services whose dialogs are real Qt dialogs.
class PanelOnQt : public metertest::MeterTest {
protected:
    platform::QtDialogHost qtDialogs;
    platform::QtHelpWindow help{QUrl(QStringLiteral("qrc:/help/contents.html")),
                                QStringLiteral("Kronodex\u00A9 Help")};
    platform::FixedSystemInfo system;
    platform::VersionLibraryReader versions;

    // Replaces the recording dialogs of the base fixture by passing qtDialogs to the meter. The
    // order matters: settings are written before the meter is built, and the scheduler gets its
    // target before WM_CREATE is dispatched, so that timers started there have a meter to reach.
    // Help, system information and version reader are attached afterwards through services().
    void SetUp() override {
        writeCurrentSettings();
        meter = std::make_unique<meter::Meter>(withLog(meter::MeterServices{
            clock, scheduler, window, boxes, qtDialogs, serial, windows, hosts, 4242, false}));
        scheduler.setTarget(meter.get());
        meter->dispatch(platform::WM_CREATE, 0, 0);
        meter->services().help = &help;
        meter->services().systemInfo = &system;
        meter->services().versions = &versions;
        // 471859 bytes are 0.45 of 1048576, so this amount is 15923.45 megabytes, the figure the
        // about dialog is expected to show.
        system.availableBytes = 15923ull * 1048576 + 471859;
        system.resourcesPercent = 65;
        system.kernelVersion = {"Linux", 6, 12};
#if defined(KRONODEX_BINARY) && defined(KRONODEX_VERSION_LIBRARY_DIR)
        // This is set through a free function and not on the meter, so it outlasts the fixture
        // object; TearDown clears it again.
        platform::setProgramDirectory(KRONODEX_VERSION_LIBRARY_DIR);
        system.program = KRONODEX_BINARY;
#endif
    }
    // Runs whether or not SetUp set a directory; clearing it keeps one test's directory from
    // reaching the next.
    void TearDown() override {
        platform::setProgramDirectory({});
    }

    // Runs a dialog of the panel and calls `whileOpen` once it is shown; a
    // dialog still open afterwards is closed, so a failing test cannot hang.
    void run(int (*dialogRun)(meter::MeterModel&), const std::function<void(QDialog&)>& whileOpen) {
        // dialogRun blocks in the dialog's own event loop, so the work has to be queued first. The
        // zero timer fires once that loop is running, when the dialog is the active modal widget.
        // If no dialog appears, the ASSERT leaves just the timer's lambda, `seen` stays false and
        // the check at the end fails. Likewise an ASSERT failing inside `whileOpen` ends only that
        // function, and the test goes on after run().
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seen = true;
            whileOpen(*dialog);
            // Queued even when `whileOpen` returned early. Most tests have closed the dialog by
            // then, so the QPointer covers one already destroyed and isVisible() one that is
            // merely closed. Only a dialog still on screen is ended with -1.
            QTimer::singleShot(0, [dialog = QPointer<QDialog>(dialog)] {
                if (dialog && dialog->isVisible()) {
                    dialog->done(-1);
                }
            });
        });
        dialogRun(meter->model());
        EXPECT_TRUE(seen);
    }
    // Free Time with a From/To window of 23:45 to 07:15 and two free hours a day.
    void bothKindsOfFreeTime() {
        // The Edit is given a name because `s` refers to settings obtained through it and is used
        // over several statements. Elsewhere a temporary lasts for the one assignment it serves.
        auto edit = metertest::Edit(*meter);
        auto& s = edit.settings();
        s.FreeTime = s.FromTo = s.Daily = 1;
        s.FromHour = 23;
        s.FromMinute = 45;
        s.ToHour = 7;
        s.ToMinute = 15;
        // DailyMinute is not set here; a test that depends on it sets it itself.
        s.DailyHour = 2;
    }
    // Reads the text through Qt's property system, so labels, line edits and buttons need no cast.
    // A widget without a "text" property gives an empty string. The id must exist in the dialog,
    // as the pointer is used unchecked.
    static QString Text(QDialog& dialog, int id) {
        return control(dialog, id)->property("text").toString();
    }
};

TEST_F(PanelOnQt, FreeTimeArrowsAndModesWorkOnTheWidgets) {
    bothKindsOfFreeTime();
    run(meter::RunDialogOption2, [&](QDialog& dialog) {
        auto* arrows = control<platform::ArrowPair>(dialog, option2::kFromArrows);
        // The button named "lineDown" raises the value. One step is 15 minutes, so 23:45 becomes
        // 24:00 and wraps to 00:00, changing the hour and the minute field together.
        QTest::mouseClick(arrows->findChild<QToolButton*>("lineDown"), Qt::LeftButton);
        EXPECT_EQ(Text(dialog, option2::kFromHour).toStdString(), "00");
        EXPECT_EQ(Text(dialog, option2::kFromMinute).toStdString(), "00");
        EXPECT_TRUE(control<QRadioButton>(dialog, option2::kFreeTime)->isChecked());
        ExpectTextsFit(dialog, "DialogOption2");
        SavePicture(dialog, "dialogoption2");
        // Choosing the normal mode must clear the From/To box and disable its fields at once,
        // before Ok is pressed.
        QTest::mouseClick(control<QRadioButton>(dialog, option2::kNormal), Qt::LeftButton);
        EXPECT_FALSE(control<QCheckBox>(dialog, option2::kFromTo)->isChecked());
        EXPECT_FALSE(control(dialog, option2::kFromHour)->isEnabled());
        QTest::mouseClick(control<QPushButton>(dialog, option2::kOk), Qt::LeftButton);
    });
    // Read after run() has returned, because it is the click on Ok that hands the values to the
    // model. The From/To window was on when the dialog opened, so these zeros show that the change
    // of mode was stored.
    EXPECT_EQ(meter->model().settings().FreeTime, 0);
    EXPECT_EQ(meter->model().settings().FromTo, 0);
    EXPECT_EQ(meter->model().settings().freeFromMinute, 0);
}

TEST_F(PanelOnQt, BackupArrowsWorkOnTheWidgets) {
    // Starting from 5, one click on "lineDown" gives 6. The field shows it with two digits as
    // "06", while the model holds the plain number checked at the end.
    metertest::Edit(*meter).settings().Backup = 5;
    run(meter::RunDialogBackup, [&](QDialog& dialog) {
        auto* arrows = control<platform::ArrowPair>(dialog, backup::kArrows);
        QTest::mouseClick(arrows->findChild<QToolButton*>("lineDown"), Qt::LeftButton);
        EXPECT_EQ(Text(dialog, backup::kMinutes).toStdString(), "06");
        ExpectTextsFit(dialog, "DialogBackup");
        SavePicture(dialog, "dialogbackup");
        QTest::mouseClick(control<QPushButton>(dialog, backup::kOk), Qt::LeftButton);
    });
    EXPECT_EQ(meter->model().settings().Backup, 6);
}

TEST_F(PanelOnQt, AlertsArrowsAndBoxesWorkOnTheWidgets) {
    run(meter::RunDialogAlerts, [&](QDialog& dialog) {
        auto* arrows = control<platform::ArrowPair>(dialog, alerts::kLowArrows);
        QTest::mouseClick(arrows->findChild<QToolButton*>("lineDown"), Qt::LeftButton);
        // The test sets no threshold first, so 65 depends on the value the dialog starts with as
        // well as on the step.
        EXPECT_EQ(Text(dialog, alerts::kLowMinutes).toStdString(), "65");
        QTest::mouseClick(control<QCheckBox>(dialog, alerts::kPace), Qt::LeftButton);
        ExpectTextsFit(dialog, "DialogAlerts");
        SavePicture(dialog, "dialogalerts");
        QTest::mouseClick(control<QPushButton>(dialog, alerts::kOk), Qt::LeftButton);
    });
    // ReadAlertSettings takes no model, so this checks what Ok stored, not what the running meter
    // holds.
    const meter::AlertSettings a = meter::ReadAlertSettings();
    EXPECT_EQ(a.lowBalanceMinutes, 65);
    EXPECT_TRUE(a.pace);
}

TEST_F(PanelOnQt, StatusOpensTheHelpAndClosesItWhenItCloses) {
    // FromMinute is left alone and is expected to show as 00, which gives "23:00 / 07:15 hrs"
    // below.
    metertest::Edit(*meter).settings().Trigger = "Connected To Internet";
    metertest::Edit(*meter).settings().FromTo = 1;
    metertest::Edit(*meter).settings().FromHour = 23;
    metertest::Edit(*meter).settings().ToHour = 7;
    metertest::Edit(*meter).settings().ToMinute = 15;
    metertest::Edit(*meter).settings().Daily = 1;
    metertest::Edit(*meter).settings().DailyHour = 2;
    metertest::Edit(*meter).settings().iHourPerMonth = 35;
    run(meter::RunDialogStatus, [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Kronodex\xC2\xA9 Status");
        EXPECT_EQ(Text(dialog, status::kFromTo).toStdString(), "23:00 / 07:15 hrs");
        // The main window gives up its topmost place while the dialog runs and gets it back
        // afterwards, as the last line of the test checks.
        EXPECT_FALSE(window.isTopmost());
        ExpectTextsFit(dialog, "DialogStatus");
        SavePicture(dialog, "dialogstatus");
        QTest::mouseClick(control<QPushButton>(dialog, status::kHelp), Qt::LeftButton);
        // The lines below use the help window and its browser through pointers, so the test stops
        // here if the click did not open it.
        ASSERT_TRUE(help.isOpen());
        ASSERT_NE(help.browser(), nullptr);
        EXPECT_EQ(help.browser()->documentTitle().toStdString(), "Kronodex\xC2\xA9 Help");
        EXPECT_TRUE(help.browser()->toPlainText().contains("Special Options"));
        // The help takes input while the dialog runs.
        EXPECT_FALSE(help.window()->testAttribute(Qt::WA_WState_Hidden));
        EXPECT_TRUE(help.window()->isEnabled());
        // Only the dialog is closed here. That the help is gone after run() shows that the two are
        // tied together.
        QTest::mouseClick(control<QPushButton>(dialog, status::kOk), Qt::LeftButton);
    });
    EXPECT_FALSE(help.isOpen());
    EXPECT_TRUE(window.isTopmost());  // StayOnTop defaults to 1
}

// A trigger title the meter accepts (up to 127 bytes) is shown whole: on the
// field's two lines, else cut there with "…" and whole in the tooltip.
TEST_F(PanelOnQt, StatusShowsALongTriggerTitleWhole) {
    // The titles differ in where they can wrap. This one has spaces, the next has the same 59
    // bytes without a single break, and `longest` has one space between two long words.
    const std::string words59 = "Dial-Up Networking - Connected to the Provider at 57600 bps";
    const std::string oneWord59 = std::string(59, 'W');
    // 62 + 1 + 62 + 2 = 127 bytes but 126 characters, since the final é takes two bytes in UTF-8.
    // A title cut by bytes in the wrong place would show up as a damaged last letter.
    const std::string longest = std::string(62, 'x') + " " + std::string(62, 'y') + "\xC3\xA9";
    ASSERT_EQ(words59.size(), 59u);
    ASSERT_EQ(longest.size(), 127u);
    for (const std::string& title : {std::string("Connected To Internet"), words59, oneWord59,
                                     std::string(38, 'M'), longest}) {
        metertest::Edit(*meter).settings().Trigger = title;
        run(meter::RunDialogStatus, [&](QDialog& dialog) {
            auto* field = control<platform::StaticLabel>(dialog, status::kApplication);
            ASSERT_NE(field, nullptr);
            ExpectTextsFit(dialog, "DialogStatus with " + title);
            QString shown = field->text();
            const QString whole = QString::fromStdString(title);
            // An empty tooltip means the title fitted. Its line break is an addition and does not
            // replace a space, so taking it out must give back the title exactly. With a tooltip,
            // the field holds a shortened text ending in "…" (U+2026), and exactly one line break
            // proves that the second line was used before cutting.
            if (field->toolTip().isEmpty()) {
                shown.remove(QLatin1Char('\n'));
                EXPECT_EQ(shown.toStdString(), title) << "shown whole";
            } else {
                EXPECT_EQ(field->toolTip(), whole);
                EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
                EXPECT_EQ(shown.count(QLatin1Char('\n')), 1) << "both lines are used";
            }
            // One title is enough for a picture; saving each under this name would overwrite the
            // file.
            if (title == words59) {
                SavePicture(dialog, "dialogstatus-longtrigger");
            }
            dialog.close();
        });
    }
}

TEST_F(PanelOnQt, AboutShowsTheVersionAndTheSystem) {
    run(meter::RunAboutDialog, [&](QDialog& dialog) {
#if defined(KRONODEX_BINARY)
        // Name and version are checked only in builds that name a program file for the version
        // reader to look at.
        EXPECT_EQ(Text(dialog, about::kProductName).toStdString(), "Internet Tickwise\xC2\xA9");
        EXPECT_EQ(Text(dialog, about::kVersion).toStdString(), "Version 2.1d");
#endif
        EXPECT_EQ(Text(dialog, about::kFreeMemory).toStdString(), "15923.45 Megs");
        // The "Linux 6.12" part comes from the kernelVersion set in SetUp, so the result does not
        // depend on the kernel the test runs on.
        EXPECT_EQ(Text(dialog, about::kSystem).toStdString(), "(Linux 6.12  - glibc 2.36)");
        ExpectTextsFit(dialog, "AboutDialog");
        SavePicture(dialog, "aboutdialog");
        QTest::mouseClick(control<QPushButton>(dialog, about::kHelp), Qt::LeftButton);
        ASSERT_TRUE(help.isOpen());
        SavePicture(*help.window(), "helpwindow");
        // Moves the open help window to a second page so that it can be pictured too.
        help.browser()->setSource(QUrl(QStringLiteral("qrc:/help/readout.html")));
        SavePicture(*help.window(), "helpreadout");
        // The window's Close command closes the dialog, and the help with it.
        dialog.close();
    });
    EXPECT_FALSE(help.isOpen());
}

// The arrow pairs take no focus; the fields they serve do, and there Up raises
// and Down lowers the value exactly as the pair's arrows would.
TEST_F(PanelOnQt, UpAndDownInEveryFieldOfAnArrowPairStepIt) {
    namespace param = meter::resources::dialogparam;
    bothKindsOfFreeTime();
    // With the two hours set above, the daily time starts at exactly 2:00. Down then has to borrow
    // from the hour and gives 1:45, and Up gives 2:15.
    metertest::Edit(*meter).settings().DailyMinute = 0;
    metertest::Edit(*meter).settings().Backup = 5;
    metertest::Edit(*meter).settings().iHourPerMonth = 50;
    // RunDialogParam accepts a further argument that callers may omit, so its type does not match
    // the pointer in Case. A lambda without captures converts to that pointer.
    const auto setup = [](meter::MeterModel& m) { return meter::RunDialogParam(m); };
    // `field` receives the key and `shown` is the field read afterwards. They differ where a key
    // in the hour field steps the whole time: Down in kToHour turns 07:15 into 07:00, which is
    // visible only in the minutes.
    struct Case {
        int (*dialogRun)(meter::MeterModel&);
        int field;
        Qt::Key key;
        int shown;
        const char* want;
    };
    // The first three results depend on the month, day and year the fixture starts with, which
    // this test does not set. The rest follow from the values above: 50 hours step by 5 to 55 or
    // 45, and 23:45 goes up to 00:00 or down to 23:30.
    const Case cases[] = {
        {setup, param::kMonth, Qt::Key_Up, param::kMonth, "April"},
        {setup, param::kDay, Qt::Key_Down, param::kDay, "31"},
        {setup, param::kYear, Qt::Key_Up, param::kYear, "2027"},
        {setup, param::kHoursPerMonth, Qt::Key_Up, param::kHoursPerMonth, "55"},
        {setup, param::kHoursPerMonth, Qt::Key_Down, param::kHoursPerMonth, "45"},
        {meter::RunDialogOption2, option2::kFromHour, Qt::Key_Up, option2::kFromHour, "00"},
        {meter::RunDialogOption2, option2::kFromMinute, Qt::Key_Down, option2::kFromMinute, "30"},
        {meter::RunDialogOption2, option2::kToHour, Qt::Key_Down, option2::kToMinute, "00"},
        {meter::RunDialogOption2, option2::kToMinute, Qt::Key_Up, option2::kToMinute, "30"},
        {meter::RunDialogOption2, option2::kDailyHour, Qt::Key_Down, option2::kDailyMinute, "45"},
        {meter::RunDialogOption2, option2::kDailyMinute, Qt::Key_Up, option2::kDailyMinute, "15"},
        {meter::RunDialogBackup, backup::kMinutes, Qt::Key_Up, backup::kMinutes, "06"},
        {meter::RunDialogBackup, backup::kMinutes, Qt::Key_Down, backup::kMinutes, "04"},
    };
    for (const Case& c : cases) {
        // A copy, not a reference, so it keeps the values from before the dialog. Restoring it
        // after each case lets every row start from the same settings, whatever the dialog
        // changed.
        const auto saved = meter->model().settings();
        std::string shown;
        run(c.dialogRun, [&](QDialog& dialog) {
            QWidget* field = control(dialog, c.field);
            ASSERT_NE(field, nullptr);
            // Keys reach a field only when it can hold the focus, so being reachable with Tab is
            // checked before the key is sent.
            EXPECT_TRUE(field->focusPolicy() & Qt::TabFocus) << c.field << " takes no focus";
            field->setFocus();
            QTest::keyClick(field, c.key);
            shown = Text(dialog, c.shown).toStdString();
            dialog.close();
        });
        // If the field was not found, the lambda returned early and `shown` is still empty, so
        // this fails as well and names the field.
        EXPECT_EQ(shown, c.want) << c.field;
        meter->model().restoreSettings(saved);
    }
}

TEST_F(PanelOnQt, BadSettingsOpenEveryDialogWithoutHarm) {
    // Each value lies far outside its use: 300 bytes of title against the 127 accepted, 9999 hours
    // against the 744 of the longest month, and a month index of 40.
    writeCurrentSettings("[Status]\nBackup=1000\nStayOnTop=7\nTrigger=" + std::string(300, 'T') +
                         "\n[Service]\niHourPerMonth=9999\niMonthIndex=40\n");
    // SetUp's meter started with the default settings, so a second one is built to start with
    // these. The new meter is constructed before the assignment destroys the old one.
    meter = std::make_unique<meter::Meter>(withLog(meter::MeterServices{
        clock, scheduler, window, boxes, qtDialogs, serial, windows, hosts, 4242, false}));
    // The scheduler still points at the meter just destroyed and must be given the new one before
    // WM_CREATE.
    scheduler.setTarget(meter.get());
    meter->dispatch(platform::WM_CREATE, 0, 0);
    // Help and version reader are not attached to this meter, so the dialogs must also open
    // without them.
    meter->services().systemInfo = &system;
    // Put straight into the model after the start, so reading the settings file has no chance to
    // alter them. -32768 is the lowest 16-bit value, where even a change of sign would overflow 16
    // bits.
    metertest::Edit(*meter).settings().FromHour = 300;
    metertest::Edit(*meter).settings().DailyMinute = -32768;
    for (auto* dialogRun : {meter::RunDialogOption2, meter::RunDialogBackup, meter::RunDialogStatus,
                            meter::RunAboutDialog}) {
        run(dialogRun, [](QDialog& dialog) { dialog.close(); });
    }
    // The out-of-range number was loaded as it stands, and opening and closing the dialogs did not
    // change it.
    EXPECT_EQ(meter->model().settings().Backup, 1000);
}

}  // namespace
