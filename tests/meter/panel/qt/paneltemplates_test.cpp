// The main display and the parameter setup as the program builds them with Qt:
// every control the behaviour addresses exists with the right kind, no text is
// clipped, and the pictures show. With KRONODEX_PICTURES_DIR set, the dialogs
// are also written there as PNG files (docs/pictures).
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "meter/panel/dialogmain.h"
#include "meter/panel/dialogparam.h"
#include "meter/resources/dialogmain.h"
#include "meter/resources/dialogmainids.h"
#include "meter/resources/dialogparam.h"
#include "meter/resources/dialogparamids.h"
#include "meter/resources/dialogstatus.h"
#include "platform/simulated/simulatednetworkconnections.h"
#include "platform/widgets/arrowpair.h"
#include "platform/widgets/picturebutton.h"
#include "platform/widgets/qtdialoghost.h"
#include "tests/meter/engine/meterfixture.h"
#include "tests/platform/widgets/dialogtesting.h"
#include "tests/platform/widgets/textsfit.h"
#include "tests/support/dialogpixels.h"
#include "tests/support/modeledit.h"
#include "tests/support/probebehaviour.h"

namespace {

namespace ids = meter::resources;

// The kinds of widget the tests tell apart. Push and Picture are kept separate so that a button
// built as the wrong one of the two is noticed.
enum class Kind { Label, Edit, Push, Picture, Radio, Check, Arrows, DropDown };

bool IsKind(const QWidget* widget, Kind kind) {
    // There is no default case, so a compiler that checks switches over enums can point out a kind
    // added without its test here. The return after the switch serves only values outside the
    // enum.
    switch (kind) {
        case Kind::Label:
            return qobject_cast<const QLabel*>(widget) != nullptr;
        case Kind::Edit:
            return qobject_cast<const QLineEdit*>(widget) != nullptr;
        case Kind::Push:
            // Picture buttons are excluded, so no widget counts as both Push and Picture, and an
            // id listed with both needs two widgets.
            return qobject_cast<const QPushButton*>(widget) &&
                   !qobject_cast<const platform::PictureButton*>(widget);
        case Kind::Picture:
            return qobject_cast<const platform::PictureButton*>(widget) != nullptr;
        case Kind::Radio:
            return qobject_cast<const QRadioButton*>(widget) != nullptr;
        case Kind::Check:
            return qobject_cast<const QCheckBox*>(widget) != nullptr;
        case Kind::Arrows:
            return qobject_cast<const platform::ArrowPair*>(widget) != nullptr;
        case Kind::DropDown:
            return qobject_cast<const QComboBox*>(widget) != nullptr;
    }
    return false;
}

// Every control of that id has one of the kinds; each kind is there.
void ExpectControls(QWidget& dialog, const std::multimap<int, Kind>& expected) {
    // upper_bound jumps to the next different id, so an id with two entries is handled in one
    // step. That step expects exactly two widgets named ctl_ plus the id.
    for (auto it = expected.begin(); it != expected.end(); it = expected.upper_bound(it->first)) {
        const int id = it->first;
        const auto found = dialog.findChildren<QWidget*>(QStringLiteral("ctl_%1").arg(id));
        const auto range = expected.equal_range(id);
        EXPECT_EQ(found.size(), std::distance(range.first, range.second)) << "id " << id;
        for (auto k = range.first; k != range.second; ++k) {
            // The count alone would accept two widgets of the same kind. With two entries of
            // different kinds, both must be found among exactly two widgets, which leaves no room
            // for a third kind.
            bool present = false;
            for (const QWidget* w : found) {
                present = present || IsKind(w, k->second);
            }
            EXPECT_TRUE(present) << "id " << id << " kind " << static_cast<int>(k->second);
        }
    }
}

// What a user would find cut off: a text wider than its control.
void ExpectNothingClipped(QWidget& dialog) {
    testsupport::ExpectTextsFit(dialog, dialog.objectName().toStdString());
}

// Does nothing unless the variable is set, so ordinary runs write no files. The directory must
// already exist, since saving does not create it, and a failed save fails the test. The function
// returns void because ASSERT_TRUE needs that.
void SavePicture(QWidget& dialog, const char* file) {
    if (const char* dir = std::getenv("KRONODEX_PICTURES_DIR")) {
        ASSERT_TRUE(dialog.grab().save(QString::fromLocal8Bit(dir) + "/" + file, "PNG"));
    }
}

class PanelOnQt : public metertest::MeterTest {
protected:
    // The real Qt host, handed to the meter in place of a recording one, so dialogs open as actual
    // widgets and run their own event loops.
    platform::QtDialogHost qtDialogs;

    void startOnQt() {
        meter = std::make_unique<meter::Meter>(withLog(meter::MeterServices{
            clock, scheduler, window, boxes, qtDialogs, serial, windows, hosts, 4242, false}));
        scheduler.setTarget(meter.get());
        meter->dispatch(platform::WM_CREATE, 0, 0);
    }

    // Runs `action` on the modal dialog of that name once it is the running one.
    static void whenOpen(const QString& name, std::function<void(QWidget&)> action) {
        // Call this before opening the dialog: the opening call blocks, and the timer fires from
        // the event loop inside it. The action has to end the dialog, or that call does not
        // return. If the dialog never appears the action never runs, which is why callers set a
        // flag in it and check the flag afterwards.
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, name, action] {
            // Only the topmost modal dialog is reported, so with nested dialogs the name
            // comparison waits until the wanted one is in front.
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal->objectName() == name && modal->isVisible()) {
                // Stopped before the action runs, because the action may open further dialogs
                // whose event loops would fire this timer again and run the action a second time.
                timer->stop();
                // The timer owns the running lambda and its captures, so it can't be deleted
                // directly here. Deferred deletion waits for the loop that called this slot, and
                // loops nested inside the action do not carry it out.
                timer->deleteLater();
                action(*modal);
            }
        });
        timer->start();
    }
};

// Finds a control by the name ctl_ plus its id. The result is null if there is no such widget or
// it is not of the requested type; where two controls share an id, the type selects between them.
template <typename Widget = QWidget>
Widget* Control(QWidget& dialog, int id) {
    return dialog.findChild<Widget*>(QStringLiteral("ctl_%1").arg(id));
}

TEST_F(PanelOnQt, MainDisplayAndSetupHaveTheirControlsUnclippedAndStacked) {
    writeCurrentSettings("[Status]\nTrigger=Connected To Internet\n");
    windows.open("Dialer - Connected");
    windows.open("xterm");
    serial.setPort(1, platform::ScriptedSerialPorts::silent());
    serial.setPort(2, platform::ScriptedSerialPorts::busy());
    startOnQt();
    metertest::Edit(*meter).counters().cumulativeTime = {12, 34, 56};
    metertest::Edit(*meter).counters().monthlyBalance = {22, 25, 4};
    using namespace ids::dialogmain;
    bool sawMain = false;
    bool sawSetup = false;
    whenOpen("DialogMain", [&](QWidget& main) {
        sawMain = true;
        ExpectControls(main, {{kMinimize, Kind::Push},
                              {kBalance, Kind::Edit},
                              {kPresentRadio, Kind::Radio},
                              {kReadLog, Kind::Push},
                              {kPresent, Kind::Edit},
                              {kDaily, Kind::Edit},
                              {kCumulative, Kind::Edit},
                              {kStatistics, Kind::Push},
                              {kDailyRadio, Kind::Radio},
                              {kSetup, Kind::Push},
                              {kStatus, Kind::Push},
                              {kDebitSign, Kind::Label},
                              {kAbout, Kind::Picture},
                              {kCumulativeLabel, Kind::Label},
                              {kBalanceLabel, Kind::Label},
                              {kHostName, Kind::Label},
                              {kHostAddress, Kind::Label},
                              {kConnectionStatus, Kind::Label}});
        // The host's name as the address seek shows it, not yet resolved.
        meter->model().announceAddress("pc.example", "Not Resolved");
        ExpectNothingClipped(main);
        EXPECT_EQ(Control<QLineEdit>(main, kCumulative)->text(), "12:34:56");
        // The About button shows our own picture, another one while pressed.
        auto* about = main.findChild<platform::PictureButton*>("ctl_125");
        ASSERT_TRUE(about && about->hasPictures());
        const QImage up = about->shownPicture().toImage();
        about->setDown(true);
        EXPECT_NE(about->shownPicture().toImage(), up);
        about->setDown(false);
        SavePicture(main, "dialogmain.png");

        // The About box opens on top of the display, owned by it.
        bool sawAbout = false;
        whenOpen("AboutDialog", [&](QWidget& box) {
            sawAbout = true;
            EXPECT_EQ(box.parentWidget(), &main);
            box.close();
        });
        QTest::mouseClick(about, Qt::LeftButton);
        EXPECT_TRUE(sawAbout);

        whenOpen("DialogParam", [&](QWidget& setup) {
            sawSetup = true;
            // Owned by the main display, and on top of it.
            EXPECT_EQ(setup.parentWidget(), &main);
            using namespace ids::dialogparam;
            std::multimap<int, Kind> expected{{kOk, Kind::Picture},
                                              {kHoursPerMonth, Kind::Edit},
                                              {kMonth, Kind::Edit},
                                              {kUsedHours, Kind::Edit},
                                              {kDay, Kind::Edit},
                                              {kDayArrows, Kind::Arrows},
                                              {kMonthArrows, Kind::Arrows},
                                              {kBackupOptions, Kind::Push},
                                              {kHoursArrows, Kind::Arrows},
                                              {kSeekAddress, Kind::Check},
                                              {kYear, Kind::Edit},
                                              {kYearArrows, Kind::Arrows},
                                              {kAlways, Kind::Radio},
                                              {kSessionOnly, Kind::Radio},
                                              {kNever, Kind::Radio},
                                              {kTestModem, Kind::Push},
                                              {kUsedMinutes, Kind::Edit},
                                              {kUsedSeconds, Kind::Edit},
                                              {kPreset, Kind::Push},
                                              {kApply, Kind::Push},
                                              {kFreeTime, Kind::Push},
                                              {kTrigger, Kind::DropDown},
                                              {kCarrierDetect, Kind::Check},
                                              {kClockLine, Kind::Label}};
            for (int id = kCom1; id <= kCom4; ++id) {
                expected.insert({id, Kind::Radio});
            }
            ExpectControls(setup, expected);
            ExpectNothingClipped(setup);
            EXPECT_EQ(Control<QComboBox>(setup, kTrigger)->currentText(), "Connected To Internet");
            EXPECT_TRUE(Control(setup, kCom1)->isEnabled());
            EXPECT_TRUE(Control(setup, kCom2)->isEnabled());
            EXPECT_FALSE(Control(setup, kCom3)->isEnabled());
            SavePicture(setup, "dialogparam.png");
            // Preset selects the first four characters of the hours field.
            QTest::mouseClick(Control(setup, kPreset), Qt::LeftButton);
            auto* hours = Control<QLineEdit>(setup, kUsedHours);
            EXPECT_TRUE(hours->isEnabled());
            EXPECT_EQ(hours->selectedText(), "12");
            // Apply refreshes the main display, which puts it back in the centre.
            const QPoint centred = main.pos();
            main.move(centred + QPoint(40, 30));
            QTest::mouseClick(Control(setup, kApply), Qt::LeftButton);
            EXPECT_EQ(main.pos(), centred);
            // The probe's busy cursor is gone again once it has answered.
            QTest::mouseClick(Control(setup, kTestModem), Qt::LeftButton);
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            EXPECT_EQ(boxes.shown().back().text,
                      "Modem not responding on this port...\nTry "
                      "another port and\nmake sure MODEM is ON!");
            QTest::mouseClick(Control(setup, kOk), Qt::LeftButton);
        });
        QTest::mouseClick(Control(main, kSetup), Qt::LeftButton);
        QTest::mouseClick(Control(main, kMinimize), Qt::LeftButton);
    });
    meter::RunDialogMain(meter->model());
    EXPECT_TRUE(sawMain);
    EXPECT_TRUE(sawSetup);
    EXPECT_EQ(meter->model().listenerCount(), 0u);
}

}  // namespace

namespace {

// The parameter setup as the program fills it, under each desktop style: no
// text is cut, and the trigger list leaves the Seek/Carrier row below it
// uncovered. The dark styles' pictures are dialogparam-STYLE.png (with -2x in
// the run at QT_SCALE_FACTOR=2).
TEST_F(PanelOnQt, SetupFitsUnderEveryDesktopStyle) {
    writeCurrentSettings("[Status]\nTrigger=Connected To Internet\n");
    serial.setPort(1, platform::ScriptedSerialPorts::silent());
    startOnQt();
    metertest::Edit(*meter).counters().cumulativeTime = {12, 34, 56};
    for (const testsupport::DesktopStyle& style : testsupport::DesktopStyles()) {
        const testsupport::DesktopStyleScope scope(style);
        bool seen = false;
        whenOpen("DialogParam", [&](QWidget& setup) {
            seen = true;
            testsupport::ExpectTextsFit(setup, "DialogParam, " + style.name);
            // The picture shows the month whose descender a roomy style cut first.
            Control<QLineEdit>(setup, ids::dialogparam::kMonth)->setText(QStringLiteral("January"));
            testsupport::ExpectTextsFit(setup, "DialogParam in January, " + style.name);
            auto* trigger = Control(setup, ids::dialogparam::kTrigger);
            for (const int below :
                 {ids::dialogparam::kSeekAddress, ids::dialogparam::kCarrierDetect}) {
                EXPECT_LT(trigger->geometry().bottom(), Control(setup, below)->geometry().top())
                    << style.name;
            }
            QString file = QString::fromStdString("dialogparam-" + style.name);
            file.replace(QLatin1Char(' '), QLatin1Char('-'));
            file = file.toLower();
            if (setup.devicePixelRatioF() >= 2) {
                file += QStringLiteral("-2x");
            }
            if (file.contains(QStringLiteral("dark"))) {
                SavePicture(setup, (file + QStringLiteral(".png")).toStdString().c_str());
            }
            setup.close();
        });
        meter::RunDialogParam(meter->model());
        EXPECT_TRUE(seen) << style.name;
    }
}

// Dialog units follow the font, so nothing is clipped at larger desktop fonts
// either, with the longest texts the behaviour writes.
// The month field is tried with the widest name and the widest ones that reach
// below the line (a descender is cut first where a style leaves little height).
TEST(PanelTemplatesAtLargerFonts, NothingIsClipped) {
    for (const char* month : {"September", "February", "January"}) {
        const auto longestTexts = [month](platform::DialogWindow& d) {
            d.setText(ids::dialogmain::kCumulative, "32767:59:59");
            d.setText(ids::dialogmain::kBalance, "32767:59:59");
            d.setText(ids::dialogmain::kConnectionStatus, "Internet Active");
            d.setText(ids::dialogmain::kHostAddress, "255.255.255.255");
            d.setText(ids::dialogparam::kMonth, month);
            d.setText(ids::dialogparam::kHoursPerMonth, "744");
            d.setText(ids::dialogparam::kClockLine, "Wed Sep 29 23:59:59 2027\n");
        };
        for (auto* dialogTemplate : {meter::resources::DialogMain, meter::resources::DialogParam}) {
            testsupport::ExpectTemplateTextsFit(dialogTemplate(), longestTexts,
                                                testsupport::DesktopStyles());
        }
    }
}

}  // namespace

namespace {

// The black-box tests click a control where tests/support/dialogpixels.h puts
// it from the template and the window's size alone: the widgets are there, at
// the template's font and at a larger one.
TEST(PanelTemplatesOnQt, ControlsLieWhereTheBlackBoxTestsClickThem) {
    platform::QtDialogHost host;
    for (auto* dialogTemplate : {meter::resources::DialogMain, meter::resources::DialogParam,
                                 meter::resources::DialogStatus}) {
        for (const int points : {8, 12}) {
            // A fresh template for each pass, so the changed point size does not carry over to the
            // next one. Three templates at two sizes make six runs on the same host.
            platform::DialogTemplate sized = dialogTemplate();
            sized.pointSize = points;
            SCOPED_TRACE(sized.name + " at " + std::to_string(points) + " points");
            testsupport::ProbeBehaviour behaviour;
            int checked = 0;
            testsupport::runOpen(host, sized, behaviour, [&](QDialog& dialog) {
                for (const platform::ControlTemplate& c : sized.controls) {
                    // Only kinds that get clicked by position are compared; labels, edit fields
                    // and the rest are passed over.
                    const bool clickable = c.kind == platform::ControlKind::PushButton ||
                                           c.kind == platform::ControlKind::DefPushButton ||
                                           c.kind == platform::ControlKind::PictureButton ||
                                           c.kind == platform::ControlKind::ArrowPair;
                    // An id two controls share (the About button's) names no one place.
                    const auto sameId = std::count_if(
                        sized.controls.begin(), sized.controls.end(),
                        [&](const platform::ControlTemplate& other) { return other.id == c.id; });
                    // The count includes the control itself, so 1 means the id is unique.
                    if (!clickable || sameId != 1) {
                        continue;
                    }
                    // The expected place is computed from the template, the id and the dialog's
                    // size, without asking the widget. The comparison below is exact to the pixel,
                    // so a change in how the host rounds dialog units shows up here.
                    const auto found =
                        testsupport::ControlPixels(sized, c.id, dialog.width(), dialog.height());
                    const QWidget* widget = testsupport::control(dialog, c.id);
                    ASSERT_TRUE(found && widget) << "control " << c.id;
                    EXPECT_EQ(QRect(found->x, found->y, found->width, found->height),
                              widget->geometry())
                        << "control " << c.id;
                    ++checked;
                }
            });
            // Guards against an empty pass: if no control qualified, or the action never ran, the
            // loop would have compared nothing and still succeeded.
            EXPECT_GT(checked, 0);
        }
    }
}

}  // namespace

namespace {

// The trigger list offers NetworkManager's connections while it answers, and says
// in its last line when it does not; the open list shows every line whole. The
// pictures are dialogparam-connections.png and dialogparam-nomanager.png.
TEST_F(PanelOnQt, TriggerListOffersTheConnectionsOrSaysTheManagerDoesNotAnswer) {
    writeCurrentSettings("[Status]\nTrigger=<connection Hotel Wi-Fi>\n");
    platform::SimulatedNetworkConnections connections;
    connections.known = {"Hotel Wi-Fi", "Airport Free Wi-Fi"};
    startOnQt();
    meter->services().connections = &connections;
    for (const bool answering : {true, false}) {
        connections.answering = answering;
        QStringList lines;
        whenOpen("DialogParam", [&](QWidget& setup) {
            auto* trigger = Control<QComboBox>(setup, ids::dialogparam::kTrigger);
            for (int i = 0; i < trigger->count(); ++i) {
                lines << trigger->itemText(i);
            }
            trigger->showPopup();
            QWidget* popup = trigger->view()->window();
            const QFontMetrics metrics(trigger->view()->font());
            for (const QString& line : lines) {
                EXPECT_LE(metrics.horizontalAdvance(line), trigger->view()->viewport()->width())
                    << line.toStdString();
            }
            SavePicture(*popup,
                        answering ? "dialogparam-connections.png" : "dialogparam-nomanager.png");
            trigger->hidePopup();
            setup.close();
        });
        meter::RunDialogParam(meter->model());
        if (answering) {
            EXPECT_TRUE(lines.contains("<connection Hotel Wi-Fi>"));
            EXPECT_TRUE(lines.contains("<connection Airport Free Wi-Fi>"));
        } else {
            EXPECT_FALSE(lines.contains("<connection Airport Free Wi-Fi>"));
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_EQ(lines.back(), meter::kNoConnectionManager);
        }
    }
}

}  // namespace
