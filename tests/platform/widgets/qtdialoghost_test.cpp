/*
 * Runs dialogs built from templates through QtDialogHost and checks the Qt widgets that come out.
 * A test lists its controls in a DialogTemplate, scripts the program's side in the callbacks of a
 * ProbeBehaviour and passes both to runOpen, which calls the test's lambda inside the dialog's
 * event loop. There widgets are found by id and clicked or typed into, and results come back
 * through locals captured by reference. What the init callback sets is already in place when that
 * lambda runs. The timer test calls runModal itself, and the font test opens no dialog.
 */
#include "platform/widgets/qtdialoghost.h"
#include "platform/widgets/dialogunits.h"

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
#include "platform/widgets/picturebutton.h"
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
    // Several tests depend on details here: id 125 is used twice on purpose, -1 marks controls
    // that are not looked up by id, and the picture names lead to no picture. Radios 130 and 131
    // have a check box between them, and StyleGroup stands on 130 and 133, the first of each radio
    // pair.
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

// Takes any kind of control, not just buttons. The font is left at the template's defaults, and
// the list is taken by value so that it can be moved in.
DialogTemplate buttonsOnly(std::vector<ControlTemplate> controls) {
    DialogTemplate t;
    t.name = "Buttons";
    t.caption = "Buttons";
    t.width = 160;
    t.height = 60;
    t.controls = std::move(controls);
    return t;
}

// Each test gets a new host and probe, so callbacks, recorded commands and a picture lookup set in
// one test do not reach the next.
class QtDialogHostTest : public ::testing::Test {
protected:
    QtDialogHost host;
    ProbeBehaviour behaviour;
};

TEST_F(QtDialogHostTest, BuildsEveryControlKindNamedByIdWithItsText) {
    runOpen(host, everyKind(), behaviour, [](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Every Kind");
        // Id 125 needs one entry although two controls carry it, because findChild stops at one
        // match.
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
        // The frame has the id -1, so it is looked up by its type instead.
        EXPECT_NE(dialog.findChild<QGroupBox*>(), nullptr);
        // A missing picture shows nothing.
        EXPECT_TRUE(control<QLabel>(dialog, 160)->pixmap().isNull());
        EXPECT_TRUE(control<QPushButton>(dialog, 121)->icon().isNull());
        EXPECT_TRUE(control<QPushButton>(dialog, 121)->text().isEmpty());
    });
}

TEST_F(QtDialogHostTest, StaticTextShowsAMnemonicOnlyWhereItCanMoveTheFocus) {
    // Label 100 is followed by an edit, which becomes its buddy, so the mnemonic stays. Nothing
    // comes after label 101 to take the focus: its single & is dropped and && becomes a plain &,
    // giving "Fish & Chips".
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
        const QRect multiLine = control(dialog, 111)->geometry();  // 4,40 100x30
        // Ratios are compared because the pixel size of a unit depends on the font. The tolerance
        // is wide since x is just a few pixels: at 7 pixels, half a pixel of rounding moves the
        // ratio of 25 by about 1.8.
        EXPECT_NEAR(double(multiLine.width()) / multiLine.x(), 100.0 / 4.0, 2.0);
        EXPECT_NEAR(double(multiLine.y()) / multiLine.height(), 40.0 / 30.0, 0.05);
        // 8 vertical units are one line of the font; 4 horizontal units one average letter.
        const QRect edit = control(dialog, 110)->geometry();  // 48,4 80x12
        // 12 units are one and a half lines of the font.
        EXPECT_NEAR(edit.height(), metrics.height() * 12 / 8.0, 1.0);
        const double letter =
            metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") /
            52.0;
        // 80 units divided by 4 are 20 average letters, with a tenth allowed for rounding and for
        // how the average is taken.
        EXPECT_NEAR(edit.width(), 20 * letter, 20 * letter * 0.1);
        // Scales the edit's pixels up to the whole template: 240 units are three edit widths and
        // 200 units are 16.7 edit heights. This shows that the dialog itself is converted with the
        // same units as its controls.
        EXPECT_NEAR(double(dialog.width()) / dialog.height(),
                    (240.0 * edit.width() / 80) / (200.0 * edit.height() / 12), 0.05);
    });
}

// The classic bitmap faces have no size under 8 points; other families keep
// the size the template asks for.
TEST(DialogFont, BitmapFacesAreNeverSmallerThanEightPoints) {
    // The family name is matched without regard to case, and the floor leaves larger sizes alone:
    // 10 stays 10. An empty family with size 0 falls back to 8 points.
    const struct {
        const char* family;
        int asked;
        int drawn;
    } cases[] = {
        {"Helv", 6, 8},        {"helv", 6, 8}, {"MS Sans Serif", 7, 8}, {"MS Sans Serif", 10, 10},
        {"DejaVu Sans", 6, 6}, {"", 0, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DialogUnits::dialogFont(c.family, c.asked).pointSize(), c.drawn)
            << c.family << " " << c.asked;
    }
}

TEST_F(QtDialogHostTest, MultiLineEditKeepsTheLineBreaksItWasGiven) {
    // Mixes both kinds of line break. CR CR LF must count as one break, since an extra one would
    // add an empty line and make four blocks instead of three.
    const std::string log = "LOGON  -> Sun Dec 03 19:59:12 1995\r\r\nLOGOFF\r\nend";
    std::string untouched;
    behaviour.init = [&](DialogWindow& d) {
        d.setText(111, log);
        // Read back before any typing, to show that merely passing through the widget does not
        // alter the bytes.
        untouched = d.text(111);
    };
    std::string edited;
    // Keeps the text as of the latest change, so each key press below can be checked by what the
    // program would read at that moment.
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
        // Typing at the end leaves the earlier lines alone, so their own line breaks must come
        // back unchanged, CR CR LF included.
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

TEST_F(QtDialogHostTest, TheDialogWindowsChangesShowOnTheWidgets) {
    // These calls are made before the dialog is shown, so the widgets must already exist when init
    // runs.
    behaviour.init = [&](DialogWindow& d) {
        d.setText(120, "&Statistics");
        d.setEnabled(120, false);
        d.setChecked(132, true);
        d.setVisible(170, false);
        d.setCaption("Renamed");
        d.addItem(140, "one");
        d.setSelection(140, 0);
    };
    runOpen(host, everyKind(), behaviour, [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Renamed");
        EXPECT_FALSE(control(dialog, 120)->isEnabled());
        EXPECT_EQ(control<QPushButton>(dialog, 120)->text(), "&Statistics");
        EXPECT_FALSE(control(dialog, 170)->isVisible());
        // The neighbouring gauge was not hidden. It shows that 170 is invisible because of
        // setVisible and not because the dialog is not yet on screen.
        EXPECT_TRUE(control(dialog, 171)->isVisible());
        EXPECT_TRUE(control<QCheckBox>(dialog, 132)->isChecked());
        EXPECT_EQ(control<QListWidget>(dialog, 140)->currentItem()->text(), "one");
    });
}

TEST_F(QtDialogHostTest, AnIdSharedByTwoControlsReachesTheFirst) {
    // Both controls with id 125 could take this text; it has to land on the label, which comes
    // first in the template.
    behaviour.init = [](DialogWindow& d) { d.setText(125, " "); };
    runOpen(host, everyKind(), behaviour, [&](QDialog& dialog) {
        const auto shared = dialog.findChildren<QWidget*>("ctl_125");
        ASSERT_EQ(shared.size(), 2);
        // The label and the picture button are told apart by type, so the test does not depend on
        // the order in which findChildren returns them.
        auto* sign = qobject_cast<QLabel*>(shared[0]) ? qobject_cast<QLabel*>(shared[0])
                                                      : qobject_cast<QLabel*>(shared[1]);
        ASSERT_NE(sign, nullptr);
        EXPECT_EQ(sign->text(), " ");
        // The picture button behind the same id still reports its clicks.
        auto* picture = qobject_cast<QPushButton*>(shared[0]) ? shared[0] : shared[1];
        QTest::mouseClick(picture, Qt::LeftButton);
        // The list holds the click and nothing else, so setting the label's text under the same id
        // reported no command.
        EXPECT_EQ(behaviour.commands, (Commands{{125, NotifyClicked}}));
    });
}

TEST_F(QtDialogHostTest, GaugesPaintTheirShareInTheirColour) {
    behaviour.init = [&](DialogWindow& d) {
        // 13 of 35 is 37.1 percent, which percent() gives as 37. The colour has red in its highest
        // byte, so 0xFF0000 paints as (255, 0, 0).
        d.setProperty(170, "Max", 35);
        d.setProperty(170, "Value", 13);
        d.setProperty(170, "BarColor", 0xFF0000);
    };
    runOpen(host, everyKind(), behaviour, [&](QDialog& dialog) {
        auto* gauge = control<BarGauge>(dialog, 170);
        auto* meter = control<BarGauge>(dialog, 171);
        EXPECT_EQ(gauge->percent(), 37);
        // This meter was given no maximum, so percent() must cope with a total of 0 without
        // dividing by it.
        EXPECT_EQ(meter->percent(), 0) << "a total of 0 is accepted";
        meter->setMaximum(8);
        meter->setValue(4);
        EXPECT_EQ(meter->percent(), 50);
        // 9 of 8 would be 112 percent; the share stops at 100.
        meter->setValue(9);
        EXPECT_EQ(meter->percent(), 100);
        // The bar paints in its colour from the left.
        gauge->resize(100, 12);
        QImage image = gauge->grab().toImage();
        // At a width of 100 a column stands for about one percent: column 10 lies inside the bar
        // of 37 and column 90 well beyond it.
        EXPECT_EQ(QColor(image.pixel(10, 6)), QColor(255, 0, 0));
        EXPECT_EQ(QColor(image.pixel(90, 6)), QColor(Qt::white));
    });
}

// Shared by the small dialogs below. 110 and 135 are the ids that their callbacks write to or wait
// for.
const ControlTemplate kEdit{110, ControlKind::Edit, "", 4, 4, 60, 12, StyleNone};
const ControlTemplate kOk{1, ControlKind::PushButton, "&Ok", 4, 30, 40, 14, StyleNone};
const ControlTemplate kApply{135, ControlKind::PushButton, "&Apply", 50, 30, 40, 14, StyleNone};
TEST_F(QtDialogHostTest, TimersKeepFiringWhileTheDialogRuns) {
    int ticks = 0;
    DialogWindow* open = nullptr;
    // Stored before the first tick can use it: the timer fires from the dialog's event loop, and
    // init runs before that loop starts.
    behaviour.init = [&](DialogWindow& d) { open = &d; };
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The engine's tick writes into the open dialog and finally closes it.
        ++ticks;
        open->setText(110, std::to_string(ticks));
        // Closes the dialog on the third tick, and the value given to end() is what runModal
        // returns.
        if (ticks == 3) {
            open->end(IDOK);
        }
    });
    timer.start();
    // runOpen would not do here, because it ends a dialog still open after its callback with -1,
    // possibly before the third tick.
    const int result = host.runModal(buttonsOnly({kEdit, kOk}), behaviour);
    timer.stop();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(ticks, 3);
}

TEST_F(QtDialogHostTest, CentresOnThePrimaryScreenWithoutResizing) {
    behaviour.init = [](DialogWindow& d) { d.centerOnDesktop(); };
    runOpen(host, buttonsOnly({kEdit, kOk}), behaviour, [](QDialog& dialog) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The frame includes the title bar and borders, so it is the whole window that is centred.
        // One pixel is allowed because the centre of an even size is rounded.
        const QRect frame = dialog.frameGeometry();
        EXPECT_NEAR(frame.center().x(), screen.center().x(), 1);
        EXPECT_NEAR(frame.center().y(), screen.center().y(), 1);
        EXPECT_EQ(dialog.size(), dialog.minimumSize()) << "fixed template size";
    });
}

TEST_F(QtDialogHostTest, ADialogOpenedFromAnotherBelongsToIt) {
    ProbeBehaviour inner;
    QWidget* innerParent = nullptr;
    // Runs inside the click on button 135, so the inner dialog opens and ends while the outer one
    // is still waiting in its own event loop.
    behaviour.command = [&](DialogWindow&, int id, int) {
        if (id == 135) {
            runOpen(host, buttonsOnly({kEdit}), inner,
                    [&](QDialog& dialog) { innerParent = dialog.parentWidget(); });
        }
    };
    QWidget* outer = nullptr;
    runOpen(host, buttonsOnly({kEdit, kApply}), behaviour, [&](QDialog& dialog) {
        // Must be set before the click, which returns only after the inner dialog has closed.
        outer = &dialog;
        QTest::mouseClick(control(dialog, 135), Qt::LeftButton);
    });
    // Both dialogs have ended by now, so the pointers are compared but not followed.
    EXPECT_EQ(innerParent, outer);
}

TEST_F(QtDialogHostTest, PicturesComeFromTheLookup) {
    // Gives each name a colour of its own, so that a single pixel tells which picture was asked
    // for: red for the icon, green for "3125" and blue for other names. Names starting with
    // "Missing" get a null pixmap, the sign that there is no picture.
    host.setPictureLookup([](const QString& name) {
        QPixmap picture(16, 16);
        picture.fill(name == "LogON3" ? Qt::red : (name == "3125" ? Qt::green : Qt::blue));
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
        // The template gives the icon a size of 0 by 0, so the label takes the size of the
        // picture.
        EXPECT_EQ(icon->size(), QSize(16, 16));
        // A picture button shows its picture, and the one numbered 2000 higher pressed.
        auto* button = control<PictureButton>(dialog, 125);
        // Stops here if the button or its pictures are absent, since the lines below use both.
        ASSERT_TRUE(button && button->hasPictures());
        EXPECT_EQ(button->shownPicture().toImage().pixelColor(1, 1), QColor(Qt::blue));
        button->setDown(true);
        // Pressed, the button named "1125" shows the picture 1125 + 2000 = "3125", which the
        // lookup paints green.
        EXPECT_EQ(button->shownPicture().toImage().pixelColor(1, 1), QColor(Qt::green));
        button->setDown(false);
        // Missing pictures: the stock OK face only for an empty text, as for the Cancel button.
        EXPECT_TRUE(control<QPushButton>(dialog, 1)->text().isEmpty());
        // An empty text on id 2 is filled with the stock caption, whereas button 1 has the text
        // "MissingOk" and so stays blank.
        EXPECT_EQ(control<QPushButton>(dialog, 2)->text(), "&Cancel");
    });
}

}  // namespace
