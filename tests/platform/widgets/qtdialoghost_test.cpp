#include "platform/widgets/qtdialoghost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include <gtest/gtest.h>

#include "platform/widgets/arrowpair.h"
#include "platform/widgets/bargauge.h"
#include "tests/platform/widgets/dialogtesting.h"
#include "tests/support/probebehaviour.h"

using namespace platform;
using testsupport::control;
using testsupport::ProbeBehaviour;
using testsupport::runOpen;

namespace {

using Commands = std::vector<std::pair<int, int>>;

// One control of every kind, with ids the tests below address.
DialogTemplate everyKind() {
    DialogTemplate t;
    t.name = "EveryKind";
    t.caption = "Every Kind";
    t.width = 240;
    t.height = 200;
    t.controls = {
        {100, ControlKind::Static, "&Name:", 4, 4, 40, 8, StyleNone},
        {110, ControlKind::Edit, "start", 48, 4, 80, 12, StyleNone},
        {101, ControlKind::Static, "Two\nlines", 4, 20, 80, 16, StyleCentre},
        {102, ControlKind::Static, "Right", 90, 20, 40, 8, StyleRight},
        {111, ControlKind::Edit, "", 4, 40, 100, 30, StyleMultiLine | StyleVScroll},
        {112, ControlKind::Edit, "", 110, 40, 60, 12, StyleUpperCase},
        {113, ControlKind::Edit, "00:00:00", 110, 56, 60, 12, StyleReadOnly | StyleRight},
        {-1, ControlKind::GroupBox, " Frame ", 2, 74, 120, 40, StyleGroup},
        {130, ControlKind::Radio, "Present", 6, 82, 50, 10, StyleGroup},
        {132, ControlKind::CheckBox, "Seek", 60, 82, 50, 10, StyleNone},
        {131, ControlKind::Radio, "Daily", 6, 94, 50, 10, StyleNone},
        {133, ControlKind::Radio, "Com1", 60, 94, 30, 10, StyleGroup},
        {134, ControlKind::Radio, "Com2", 90, 94, 30, 10, StyleNone},
        {120, ControlKind::PushButton, "&Read Log", 130, 74, 50, 14, StyleGroup},
        {121, ControlKind::PictureButton, "NoSuchPicture", 184, 74, 30, 20, StyleNone},
        {140, ControlKind::ListBox, "", 130, 100, 60, 40, StyleVScroll},
        {141, ControlKind::DropDownList, "", 130, 144, 60, 60, StyleNone},
        {150, ControlKind::ArrowPair, "", 4, 120, 20, 10, StyleNone},
        {151, ControlKind::ArrowPair, "", 30, 120, 10, 20, StyleVertical},
        {160, ControlKind::Icon, "NoSuchIcon", 50, 120, 0, 0, StyleNone},
        {-1, ControlKind::Shade, "", 0, 0, 240, 200, StyleNone},
        {161, ControlKind::Shade, "", 4, 145, 100, 1, StyleRule},
        {170, ControlKind::Gauge, "GAUGE.VBX;BIGAUGE;BiGauge170", 4, 150, 100, 12, StyleNone},
        {171, ControlKind::ProgressMeter, "", 4, 166, 100, 12, StyleNone},
        {125, ControlKind::Static, "-", 200, 100, 8, 8, StyleNone},
        {125, ControlKind::PictureButton, "1125", 200, 120, 30, 30, StyleNone},
        {2, ControlKind::PushButton, "&Cancel", 190, 180, 40, 14, StyleNone},
    };
    return t;
}

DialogTemplate buttonsOnly(std::vector<ControlTemplate> controls) {
    DialogTemplate t;
    t.name = "Buttons";
    t.caption = "Buttons";
    t.width = 160;
    t.height = 60;
    t.controls = std::move(controls);
    return t;
}

class QtDialogHostTest : public ::testing::Test {
protected:
    QtDialogHost host;
    ProbeBehaviour behaviour;
};

TEST_F(QtDialogHostTest, BuildsEveryControlKindNamedByIdWithItsText) {
    runOpen(host, everyKind(), behaviour, [](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Every Kind");
        for (int id : {100, 101, 102, 110, 111, 112, 113, 120, 121, 130, 131, 132,
                       133, 134, 140, 141, 150, 151, 160, 161, 170, 171, 125, 2}) {
            EXPECT_NE(control(dialog, id), nullptr) << "control " << id;
        }
        EXPECT_EQ(control<QLineEdit>(dialog, 110)->text(), "start");
        EXPECT_EQ(control<QLabel>(dialog, 101)->text(), "Two\nlines");
        EXPECT_TRUE(control<QLabel>(dialog, 101)->alignment() & Qt::AlignHCenter);
        EXPECT_TRUE(control<QLabel>(dialog, 102)->alignment() & Qt::AlignRight);
        EXPECT_TRUE(control<QLineEdit>(dialog, 113)->isReadOnly());
        EXPECT_TRUE(control<QLineEdit>(dialog, 113)->alignment() & Qt::AlignRight);
        EXPECT_NE(control<QPlainTextEdit>(dialog, 111), nullptr);
        EXPECT_EQ(control<QPushButton>(dialog, 120)->text(), "&Read Log");
        EXPECT_NE(control<QRadioButton>(dialog, 130), nullptr);
        EXPECT_NE(control<QCheckBox>(dialog, 132), nullptr);
        EXPECT_NE(control<QListWidget>(dialog, 140), nullptr);
        EXPECT_NE(control<QComboBox>(dialog, 141), nullptr);
        EXPECT_NE(control<ArrowPair>(dialog, 150), nullptr);
        EXPECT_NE(control<BarGauge>(dialog, 170), nullptr);
        EXPECT_NE(control<BarGauge>(dialog, 171), nullptr);
        EXPECT_NE(dialog.findChild<QGroupBox*>(), nullptr);
        // A missing picture shows nothing.
        EXPECT_TRUE(control<QLabel>(dialog, 160)->pixmap().isNull());
        EXPECT_TRUE(control<QPushButton>(dialog, 121)->icon().isNull());
        EXPECT_TRUE(control<QPushButton>(dialog, 121)->text().isEmpty());
    });
}

TEST_F(QtDialogHostTest, StaticTextShowsAMnemonicOnlyWhereItCanMoveTheFocus) {
    DialogTemplate t = buttonsOnly({
        {100, ControlKind::Static, "&Name:", 4, 4, 40, 8, StyleNone},
        {110, ControlKind::Edit, "", 48, 4, 80, 12, StyleNone},
        {101, ControlKind::Static, "Fish && &Chips", 4, 20, 80, 8, StyleNone},
    });
    runOpen(host, t, behaviour, [](QDialog& dialog) {
        auto* name = control<QLabel>(dialog, 100);
        EXPECT_EQ(name->text(), "&Name:");
        EXPECT_EQ(name->buddy(), control(dialog, 110));
        EXPECT_EQ(control<QLabel>(dialog, 101)->text(), "Fish & Chips");
    });
}

TEST_F(QtDialogHostTest, ConvertsDialogUnitsWithTheDialogFont) {
    DialogTemplate t = everyKind();
    runOpen(host, t, behaviour, [](QDialog& dialog) {
        // "MS Sans Serif" is not installed here: a sans font of 8 points stands in.
        EXPECT_EQ(dialog.font().pointSize(), 8);
        EXPECT_FALSE(QFontDatabase::hasFamily("MS Sans Serif"));
        EXPECT_TRUE(QFontDatabase::hasFamily(QFontInfo(dialog.font()).family()));
        const QFontMetrics metrics(dialog.font());
        const QRect list = control(dialog, 140)->geometry();  // 130,100 60x40
        EXPECT_NEAR(double(list.x()) / list.width(), 130.0 / 60.0, 0.05);
        EXPECT_NEAR(double(list.y()) / list.height(), 100.0 / 40.0, 0.05);
        // 8 vertical units are one line of the font; 4 horizontal units one average letter.
        const QRect edit = control(dialog, 110)->geometry();  // 48,4 80x12
        EXPECT_NEAR(edit.height(), metrics.height() * 12 / 8.0, 1.0);
        const double letter =
            metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") /
            52.0;
        EXPECT_NEAR(edit.width(), 20 * letter, 20 * letter * 0.1);
        EXPECT_NEAR(double(dialog.width()) / dialog.height(),
                    (240.0 * edit.width() / 80) / (200.0 * edit.height() / 12), 0.05);
    });
}

TEST_F(QtDialogHostTest, ControlsReportCommandsWithTheirIdsAndNotifyCodes) {
    runOpen(host, everyKind(), behaviour, [&](QDialog& dialog) {
        QTest::mouseClick(control(dialog, 120), Qt::LeftButton);
        QTest::mouseClick(control(dialog, 132), Qt::LeftButton);
        QTest::mouseClick(control<ArrowPair>(dialog, 150)->firstArrow(), Qt::LeftButton);
        QTest::mouseClick(control<ArrowPair>(dialog, 150)->secondArrow(), Qt::LeftButton);
        QTest::mouseClick(control<ArrowPair>(dialog, 151)->firstArrow(), Qt::LeftButton);
        QTest::mouseClick(control<ArrowPair>(dialog, 151)->secondArrow(), Qt::LeftButton);
        QTest::keyClicks(control(dialog, 110), "x");
        EXPECT_EQ(behaviour.commands, (Commands{{120, NotifyClicked},
                                                {132, NotifyClicked},
                                                {150, NotifyLineUp},
                                                {150, NotifyLineDown},
                                                {151, NotifyLineUp},
                                                {151, NotifyLineDown},
                                                {110, NotifyEditChange}}));
        EXPECT_TRUE(control<QCheckBox>(dialog, 132)->isChecked());
    });
}

TEST_F(QtDialogHostTest, RadioGroupsFollowTheGroupStyle) {
    behaviour.init = [](DialogWindow& d) {
        d.setChecked(130, true);
        d.setChecked(133, true);
    };
    runOpen(host, everyKind(), behaviour, [&](QDialog& dialog) {
        QTest::mouseClick(control(dialog, 131), Qt::LeftButton);
        EXPECT_EQ(behaviour.commands, (Commands{{131, NotifyClicked}}));
        EXPECT_FALSE(control<QRadioButton>(dialog, 130)->isChecked());
        EXPECT_TRUE(control<QRadioButton>(dialog, 131)->isChecked());
        EXPECT_TRUE(control<QRadioButton>(dialog, 133)->isChecked()) << "another group";
    });
}

TEST_F(QtDialogHostTest, AnyRadioCanBeUncheckedSoThatNoneIsChecked) {
    behaviour.init = [](DialogWindow& d) {
        d.setChecked(133, true);
        d.setChecked(133, false);
    };
    runOpen(host, everyKind(), behaviour, [&](QDialog& dialog) {
        EXPECT_FALSE(control<QRadioButton>(dialog, 133)->isChecked());
        EXPECT_FALSE(control<QRadioButton>(dialog, 134)->isChecked());
        QTest::mouseClick(control(dialog, 134), Qt::LeftButton);
        EXPECT_TRUE(control<QRadioButton>(dialog, 134)->isChecked());
    });
}

TEST_F(QtDialogHostTest, ListsReportUserSelectionsButNotTheProgramsOwn) {
    behaviour.init = [](DialogWindow& d) {
        for (const char* item : {"Trumpet Winsock", "<None>", "Connected To Varnex"}) {
            d.addItem(140, item);
            d.addItem(141, item);
        }
        d.setSelection(140, 0);
        d.setSelection(141, 0);
    };
    runOpen(host, everyKind(), behaviour, [&](QDialog& dialog) {
        EXPECT_TRUE(behaviour.commands.empty());
        auto* list = control<QListWidget>(dialog, 140);
        const QRect second = list->visualItemRect(list->item(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
        QTest::keyClick(control(dialog, 141), Qt::Key_Down);
        ASSERT_GE(behaviour.commands.size(), 3u);
        EXPECT_EQ(behaviour.commands.front(), std::make_pair(140, int(NotifySelChange)));
        EXPECT_NE(std::find(behaviour.commands.begin(), behaviour.commands.end(),
                            std::make_pair(140, int(NotifyDoubleClick))),
                  behaviour.commands.end());
        EXPECT_EQ(behaviour.commands.back(), std::make_pair(141, int(NotifySelChange)));
        EXPECT_EQ(control<QComboBox>(dialog, 141)->currentIndex(), 1);
    });
}

TEST_F(QtDialogHostTest, ListOperationsThroughTheDialogWindow) {
    std::vector<std::string> seen;
    int selected = -2, dropSelected = -2, cleared = -2;
    std::string text, dropText;
    behaviour.init = [&](DialogWindow& d) {
        d.addItem(140, "one");
        d.addItem(140, "two");
        d.addItem(141, "alpha");
        d.addItem(141, "beta");
        EXPECT_EQ(d.selection(141), -1) << "nothing selected before the program selects";
        d.setSelection(140, 1);
        d.setSelection(141, 1);
        seen = d.items(140);
        selected = d.selection(140);
        dropSelected = d.selection(141);
        text = d.text(140);
        dropText = d.text(141);
        d.setSelection(140, 7);
        cleared = d.selection(140);
        d.clearItems(141);
        EXPECT_TRUE(d.items(141).empty());
        d.end(3);
    };
    EXPECT_EQ(host.runModal(everyKind(), behaviour), 3);
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(dropSelected, 1);
    EXPECT_EQ(text, "two");
    EXPECT_EQ(dropText, "beta");
    EXPECT_EQ(cleared, -1);
    EXPECT_TRUE(behaviour.commands.empty());
}

TEST_F(QtDialogHostTest, UpperCaseEditTurnsTypingIntoCapitalsButKeepsTheProgramsText) {
    behaviour.init = [](DialogWindow& d) { d.setText(112, "/home/user/"); };
    runOpen(host, everyKind(), behaviour, [&](QDialog& dialog) {
        auto* edit = control<QLineEdit>(dialog, 112);
        EXPECT_EQ(edit->text(), "/home/user/");
        edit->setFocus();
        edit->end(false);
        QTest::keyClicks(edit, "kx1");
        EXPECT_EQ(edit->text(), "/home/user/KX1");
    });
}

TEST_F(QtDialogHostTest, MultiLineEditKeepsTheLineBreaksItWasGiven) {
    const std::string log = "LOGON  -> Sun Dec 03 19:59:12 1995\r\r\nLOGOFF\r\nend";
    std::string untouched;
    behaviour.init = [&](DialogWindow& d) {
        d.setText(111, log);
        untouched = d.text(111);
    };
    std::string edited;
    behaviour.command = [&](DialogWindow& d, int id, int notify) {
        if (id == 111 && notify == NotifyEditChange) {
            edited = d.text(111);
        }
    };
    runOpen(host, everyKind(), behaviour, [&](QDialog& dialog) {
        auto* edit = control<QPlainTextEdit>(dialog, 111);
        EXPECT_EQ(edit->document()->blockCount(), 3) << "CR CR LF and CR LF each break a line";
        EXPECT_EQ(edit->document()->firstBlock().text(), "LOGON  -> Sun Dec 03 19:59:12 1995");
        edit->setFocus();
        edit->moveCursor(QTextCursor::End);
        QTest::keyClick(edit, Qt::Key_X);
        EXPECT_EQ(edited, log + "x");
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_EQ(edited, log) << "edited back: the same bytes";
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(edited, log + "\r\n") << "Enter breaks the line with CR LF";
    });
    EXPECT_EQ(untouched, log);
}

TEST_F(QtDialogHostTest, TextEnabledCheckedAndVisibleStatesThroughTheDialogWindow) {
    std::string staticText, buttonText, groupText, afterWrite;
    bool enabled = true, checked = false;
    behaviour.init = [&](DialogWindow& d) {
        d.setText(510, "Carrier ON...");  // no such control: nothing happens
        afterWrite = d.text(510);
        d.setText(101, "Sat Jun 04 14:03:12 1995\n");
        staticText = d.text(101);
        d.setText(120, "&Statistics");
        buttonText = d.text(120);
        d.setEnabled(120, false);
        enabled = d.isEnabled(120);
        d.setChecked(132, true);
        checked = d.isChecked(132);
        d.setVisible(170, false);
        d.setCaption("Renamed");
    };
    runOpen(host, everyKind(), behaviour, [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Renamed");
        EXPECT_FALSE(control(dialog, 120)->isEnabled());
        EXPECT_EQ(control<QPushButton>(dialog, 120)->text(), "&Statistics");
        EXPECT_FALSE(control(dialog, 170)->isVisible());
        EXPECT_TRUE(control(dialog, 171)->isVisible());
        EXPECT_TRUE(control<QCheckBox>(dialog, 132)->isChecked());
    });
    EXPECT_EQ(afterWrite, "");
    EXPECT_EQ(staticText, "Sat Jun 04 14:03:12 1995\n");
    EXPECT_EQ(buttonText, "&Statistics");
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(checked);
}

TEST_F(QtDialogHostTest, AnIdSharedByTwoControlsReachesTheFirst) {
    behaviour.init = [](DialogWindow& d) { d.setText(125, " "); };
    runOpen(host, everyKind(), behaviour, [&](QDialog& dialog) {
        const auto shared = dialog.findChildren<QWidget*>("ctl_125");
        ASSERT_EQ(shared.size(), 2);
        auto* sign = qobject_cast<QLabel*>(shared[0]) ? qobject_cast<QLabel*>(shared[0])
                                                      : qobject_cast<QLabel*>(shared[1]);
        ASSERT_NE(sign, nullptr);
        EXPECT_EQ(sign->text(), " ");
        // The picture button behind the same id still reports its clicks.
        auto* picture = qobject_cast<QPushButton*>(shared[0]) ? shared[0] : shared[1];
        QTest::mouseClick(picture, Qt::LeftButton);
        EXPECT_EQ(behaviour.commands, (Commands{{125, NotifyClicked}}));
    });
}

TEST_F(QtDialogHostTest, GaugeAndProgressMeterProperties) {
    long max = 0, value = 0, color = 0, unknown = -1;
    int gaugePercent = -1, meterEmpty = -1, meterHalf = -1, meterOver = -1;
    behaviour.init = [&](DialogWindow& d) {
        d.setProperty(170, "Max", 35);
        d.setProperty(170, "Value", 13);
        d.setProperty(170, "BarColor", 0xFF0000);
        max = d.property(170, "Max");
        value = d.property(170, "value");
        color = d.property(170, "BarColor");
        unknown = d.property(170, "Colour");
        d.setProperty(171, "Total", 0);
        d.setProperty(171, "Completed", 0);
    };
    runOpen(host, everyKind(), behaviour, [&](QDialog& dialog) {
        auto* gauge = control<BarGauge>(dialog, 170);
        auto* meter = control<BarGauge>(dialog, 171);
        gaugePercent = gauge->percent();
        EXPECT_EQ(gauge->barColor(), QColor(255, 0, 0));
        meterEmpty = meter->percent();
        meter->setMaximum(8);
        meter->setValue(4);
        meterHalf = meter->percent();
        meter->setValue(9);
        meterOver = meter->percent();
        // The bar paints in its colour from the left.
        gauge->resize(100, 12);
        QImage image = gauge->grab().toImage();
        EXPECT_EQ(QColor(image.pixel(10, 6)), QColor(255, 0, 0));
        EXPECT_EQ(QColor(image.pixel(90, 6)), QColor(Qt::white));
    });
    EXPECT_EQ(max, 35);
    EXPECT_EQ(value, 13);
    EXPECT_EQ(color, 0xFF0000);
    EXPECT_EQ(unknown, 0);
    EXPECT_EQ(gaugePercent, 37);
    EXPECT_EQ(meterEmpty, 0) << "a total of 0 is accepted";
    EXPECT_EQ(meterHalf, 50);
    EXPECT_EQ(meterOver, 100);
}

struct EnterCase {
    const char* name;
    std::vector<ControlTemplate> controls;
    int focusId;  // -1: focus left where the dialog put it
    Commands expected;
};

class EnterKey : public QtDialogHostTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterKey, SendsTheCommandOfTheDefaultButton) {
    const EnterCase& c = GetParam();
    runOpen(host, buttonsOnly(c.controls), behaviour, [&](QDialog& dialog) {
        QWidget* target = c.focusId == -1 ? control(dialog, 110) : control(dialog, c.focusId);
        ASSERT_NE(target, nullptr);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_EQ(behaviour.commands, c.expected);
    });
}

const ControlTemplate kEdit{110, ControlKind::Edit, "", 4, 4, 60, 12, StyleNone};
const ControlTemplate kOk{1, ControlKind::PushButton, "&Ok", 4, 30, 40, 14, StyleNone};
const ControlTemplate kApply{135, ControlKind::PushButton, "&Apply", 50, 30, 40, 14, StyleNone};
const ControlTemplate kDefault{7, ControlKind::DefPushButton, "&Go", 100, 30, 40, 14, StyleNone};
const ControlTemplate kDisabledDefault{
    7, ControlKind::DefPushButton, "&Go", 100, 30, 40, 14, StyleDisabled};

INSTANTIATE_TEST_SUITE_P(
    Cases, EnterKey,
    ::testing::Values(
        EnterCase{"DefaultButton", {kEdit, kOk, kDefault}, -1, {{7, NotifyClicked}}},
        EnterCase{"IdOkWithoutDefault", {kEdit, kApply, kOk}, -1, {{1, NotifyClicked}}},
        EnterCase{"NothingWithoutEither", {kEdit, kApply}, -1, {}},
        EnterCase{"FocusedButton", {kEdit, kApply, kDefault}, 135, {{135, NotifyClicked}}},
        EnterCase{"DisabledDefault", {kEdit, kOk, kDisabledDefault}, -1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QtDialogHostTest, EscapeSendsCancelAndABehaviourThatIgnoresItKeepsTheDialogOpen) {
    runOpen(host, buttonsOnly({kEdit, kOk}), behaviour, [&](QDialog& dialog) {
        QTest::keyClick(control(dialog, 110), Qt::Key_Escape);
        EXPECT_EQ(behaviour.commands, (Commands{{IDCANCEL, NotifyClicked}}));
        EXPECT_TRUE(dialog.isVisible());
    });
}

TEST_F(QtDialogHostTest, EscapeDoesNothingWhileTheCancelButtonIsDisabled) {
    const ControlTemplate cancel{
        2, ControlKind::DefPushButton, "&Cancel", 4, 30, 40, 14, StyleDisabled};
    runOpen(host, buttonsOnly({kEdit, cancel}), behaviour, [&](QDialog& dialog) {
        QTest::keyClick(control(dialog, 110), Qt::Key_Escape);
        EXPECT_TRUE(behaviour.commands.empty());
    });
}

TEST_F(QtDialogHostTest, CommandsEndTheRunWithTheirResult) {
    behaviour.command = [](DialogWindow& d, int id, int) {
        if (id == 1) {
            d.end(42);
        }
    };
    const int result = runOpen(host, buttonsOnly({kEdit, kOk}), behaviour, [](QDialog& dialog) {
        QTest::mouseClick(control(dialog, 1), Qt::LeftButton);
    });
    EXPECT_EQ(result, 42);
    EXPECT_EQ(behaviour.destroyed, 1);
}

TEST_F(QtDialogHostTest, TheCloseButtonAsksTheBehaviour) {
    const int result = runOpen(host, buttonsOnly({kEdit, kOk}), behaviour,
                               [](QDialog& dialog) { dialog.close(); });
    EXPECT_EQ(result, 0) << "the default close ends with 0";
    EXPECT_EQ(behaviour.closeRequests, 1);

    ProbeBehaviour stubborn;
    stubborn.endOnClose = false;
    const int kept = runOpen(host, buttonsOnly({kEdit, kOk}), stubborn, [](QDialog& dialog) {
        dialog.close();
        EXPECT_TRUE(dialog.isVisible());
    });
    EXPECT_EQ(kept, -1) << "still open until the test ended it";
    EXPECT_EQ(stubborn.closeRequests, 1);
}

TEST_F(QtDialogHostTest, TimersKeepFiringWhileTheDialogRuns) {
    int ticks = 0;
    DialogWindow* open = nullptr;
    behaviour.init = [&](DialogWindow& d) { open = &d; };
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The engine's tick writes into the open dialog and finally closes it.
        ++ticks;
        open->setText(110, std::to_string(ticks));
        if (ticks == 3) {
            open->end(IDOK);
        }
    });
    timer.start();
    const int result = host.runModal(buttonsOnly({kEdit, kOk}), behaviour);
    timer.stop();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(ticks, 3);
}

TEST_F(QtDialogHostTest, EndingDuringInitNeverShowsTheDialog) {
    behaviour.init = [](DialogWindow& d) { d.end(5); };
    EXPECT_EQ(host.runModal(buttonsOnly({kEdit, kOk}), behaviour), 5);
    EXPECT_EQ(behaviour.destroyed, 1);
}

TEST_F(QtDialogHostTest, CentresOnThePrimaryScreenWithoutResizing) {
    behaviour.init = [](DialogWindow& d) { d.centerOnDesktop(); };
    runOpen(host, buttonsOnly({kEdit, kOk}), behaviour, [](QDialog& dialog) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect frame = dialog.frameGeometry();
        EXPECT_NEAR(frame.center().x(), screen.center().x(), 1);
        EXPECT_NEAR(frame.center().y(), screen.center().y(), 1);
        EXPECT_EQ(dialog.size(), dialog.minimumSize()) << "fixed template size";
    });
}

TEST_F(QtDialogHostTest, ADialogOpenedFromAnotherBelongsToIt) {
    ProbeBehaviour inner;
    QWidget* innerParent = nullptr;
    behaviour.command = [&](DialogWindow&, int id, int) {
        if (id == 135) {
            runOpen(host, buttonsOnly({kEdit}), inner,
                    [&](QDialog& dialog) { innerParent = dialog.parentWidget(); });
        }
    };
    QWidget* outer = nullptr;
    runOpen(host, buttonsOnly({kEdit, kApply}), behaviour, [&](QDialog& dialog) {
        outer = &dialog;
        QTest::mouseClick(control(dialog, 135), Qt::LeftButton);
    });
    EXPECT_EQ(innerParent, outer);
}

TEST_F(QtDialogHostTest, PicturesComeFromTheLookup) {
    host.setPictureLookup([](const QString& name) {
        QPixmap picture(16, 16);
        picture.fill(name == "LogON3" ? Qt::red : Qt::blue);
        return name.startsWith("Missing") ? QPixmap() : picture;
    });
    DialogTemplate t = buttonsOnly({
        {160, ControlKind::Icon, "LogON3", 4, 4, 0, 0, StyleNone},
        {125, ControlKind::PictureButton, "1125", 40, 4, 40, 30, StyleNone},
        {1, ControlKind::PictureButton, "MissingOk", 90, 4, 40, 20, StyleNone},
        {2, ControlKind::PushButton, "", 90, 30, 40, 20, StyleNone},
    });
    runOpen(host, t, behaviour, [](QDialog& dialog) {
        auto* icon = control<QLabel>(dialog, 160);
        EXPECT_EQ(icon->pixmap().toImage().pixelColor(1, 1), QColor(Qt::red));
        EXPECT_EQ(icon->size(), QSize(16, 16));
        EXPECT_FALSE(control<QPushButton>(dialog, 125)->icon().isNull());
        // Missing pictures: the stock OK face only for an empty text, as for the Cancel button.
        EXPECT_TRUE(control<QPushButton>(dialog, 1)->text().isEmpty());
        EXPECT_EQ(control<QPushButton>(dialog, 2)->text(), "&Cancel");
    });
}

}  // namespace
