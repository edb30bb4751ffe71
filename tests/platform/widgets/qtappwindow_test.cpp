/*
 * Drives the application's readout window with simulated mouse input and checks what it paints,
 * where it sits and what it reports. The fixture gives the window a WindowEventsProbe as its
 * target: clicks go in at the readout widget and come out as strings in target.events, while
 * target.debit and target.onInitMenu steer the painting and the menu from the other side. One test
 * uses runOpen to click on the window from inside a modal dialog's event loop. The last test needs
 * no window and fills a plain QMenu from a SystemMenu model.
 */
#include "platform/widgets/qtappwindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/messages.h"
#include "platform/widgets/qtdialoghost.h"
#include "platform/widgets/readoutwidget.h"
#include "platform/widgets/systemmenuview.h"
#include "tests/platform/widgets/dialogtesting.h"
#include "tests/support/probebehaviour.h"
#include "tests/support/windoweventsprobe.h"

using namespace platform;

namespace {

// The probe records a choice of this item as "command 502", so the number and that string must
// change together.
constexpr unsigned kStayOnTop = 502;

using Events = std::vector<std::string>;

// The colour the text of rows [top, bottom) was drawn in: every lit pixel must
// be a shade of it, and some must be near full strength.
::testing::AssertionResult rowsAreLitIn(const QImage& image, int top, int bottom, QColor color) {
    int strong = 0;
    for (int y = top; y < bottom && y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Black is the background, so it tells nothing about the text.
            if (pixel == Qt::black) {
                continue;
            }
            // Smoothed glyph edges are darker but keep the same channels at zero: for pure green
            // (0,90,0) passes and (30,90,0) fails. White needs all three channels to be nonzero.
            const bool shade = (pixel.red() == 0) == (color.red() == 0) &&
                               (pixel.green() == 0) == (color.green() == 0) &&
                               (pixel.blue() == 0) == (color.blue() == 0);
            if (!shade) {
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << " is " << pixel.name().toStdString();
            }
            // Adds 1 for a pixel whose brightest channel reaches 200. Without this count, faint
            // traces of the colour would pass as text.
            strong += std::max({pixel.red(), pixel.green(), pixel.blue()}) >= 200;
        }
    }
    if (strong == 0) {
        return ::testing::AssertionFailure() << "nothing drawn in rows " << top << "-" << bottom;
    }
    return ::testing::AssertionSuccess();
}

// The window keeps a pointer to the target, so the target must be declared first: it is then built
// before the window and destroyed after it.
class QtAppWindowTest : public ::testing::Test {
protected:
    testsupport::WindowEventsProbe target;
    QtAppWindow window{&target};
};

TEST_F(QtAppWindowTest, PaintsTheTwoLinesInTheTargetsColoursWithTheTitleUnder) {
    window.setTitle("Internet Tickwise©");
    const int line = window.readout().fontMetrics().height();
    const int titleTop = window.readout().titleTop();
    // The debit flag turns the second line red, while the first stays green and the title white.
    // Grabbing the widget again paints it afresh, so the new flag takes effect without an explicit
    // update.
    for (bool debit : {false, true}) {
        target.debit = debit;
        const QImage image = window.readout().grab().toImage();
        EXPECT_TRUE(rowsAreLitIn(image, 1, 20, QColor(0, 255, 0)));
        EXPECT_TRUE(
            rowsAreLitIn(image, 20, 20 + line, debit ? QColor(255, 0, 0) : QColor(0, 255, 0)));
        EXPECT_TRUE(rowsAreLitIn(image, titleTop, titleTop + line, QColor(255, 255, 255)));
    }
    EXPECT_EQ(window.title(), "Internet Tickwise©");
    EXPECT_EQ(window.readout().windowTitle(), QString::fromUtf8("Internet Tickwise©"));
}

TEST_F(QtAppWindowTest, IsASmallReadoutInACornerOfTheDesktop) {
    window.setTitle("Internet Tickwise©");
    window.showMinimizedNoActivate();
    ReadoutWidget& readout = window.readout();
    EXPECT_TRUE(readout.isVisible());
    EXPECT_TRUE(readout.windowFlags() & Qt::FramelessWindowHint);
    const QFontMetrics metrics = readout.fontMetrics();
    EXPECT_GE(readout.width(), metrics.horizontalAdvance(QString::fromUtf8("Internet Tickwise©")));
    EXPECT_LE(readout.width(),
              metrics.horizontalAdvance(QString::fromUtf8("Internet Tickwise©")) + 10);
    // Allows the 20 pixels above the second line, two lines of text and a margin of 10: with a
    // line height of 15 that is 60 pixels at most.
    EXPECT_LE(readout.height(), 20 + 2 * metrics.height() + 10);
    // The available geometry leaves out task bars and docks, so the corner is the lowest one on
    // the left that they do not cover.
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(readout.geometry().left(), free.left());
    EXPECT_EQ(readout.geometry().bottom(), free.bottom());

    // A title set while the window is shown must fit as well, so the width has to follow the text.
    window.setTitle("Carrier Detected...");
    EXPECT_GE(readout.width(), metrics.horizontalAdvance("Carrier Detected..."));
}

TEST_F(QtAppWindowTest, DoubleClickAsksToOpenUnlessDisabled) {
    QTest::mouseDClick(&window.readout(), Qt::LeftButton);
    EXPECT_EQ(target.events, Events{"open"});
    window.setEnabled(false);
    EXPECT_FALSE(window.isEnabled());
    QTest::mouseDClick(&window.readout(), Qt::LeftButton);
    QTest::mouseClick(&window.readout(), Qt::RightButton);
    // Still the single "open" from before the window was disabled: the second double click added
    // nothing.
    EXPECT_EQ(target.events, Events{"open"});
    EXPECT_FALSE(window.menu().isVisible());
}

TEST_F(QtAppWindowTest, IgnoresTheUserWhileAModalDialogRuns) {
    QtDialogHost host(window.widget());
    testsupport::ProbeBehaviour behaviour;
    DialogTemplate panel;
    panel.name = "DialogMain";
    panel.width = 100;
    panel.height = 50;
    testsupport::runOpen(host, panel, behaviour, [&](QDialog& dialog) {
        EXPECT_EQ(dialog.parentWidget(), window.widget());
        QTest::mouseDClick(&window.readout(), Qt::LeftButton);
        QTest::mouseClick(&window.readout(), Qt::RightButton);
        EXPECT_FALSE(window.menu().isVisible());
    });
    EXPECT_TRUE(target.events.empty());
    // The same double click gets through once the dialog has ended, so the silence before was the
    // dialog's doing.
    QTest::mouseDClick(&window.readout(), Qt::LeftButton);
    EXPECT_EQ(target.events, Events{"open"});
}

TEST_F(QtAppWindowTest, RightClickShowsTheSystemMenuAfterInitMenuAndReportsTheChoice) {
    window.systemMenu().removeCommand(SC_MINIMIZE);
    window.systemMenu().append(kStayOnTop, "&Stay On Top");
    // Changes the model at the moment the menu is asked for. The new text and tick can show below
    // only if the QMenu is filled after this call.
    target.onInitMenu = [this] {
        window.systemMenu().setText(kStayOnTop, "&Stay On Top (Session Only)");
        window.systemMenu().setChecked(kStayOnTop, true);
    };
    window.showMinimizedNoActivate();
    QTest::mouseClick(&window.readout(), Qt::RightButton);
    QMenu& menu = window.menu();
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(target.events, Events{"initMenu"});
    // The item was appended to the model, so it is the last action.
    QAction* stay = menu.actions().back();
    EXPECT_EQ(stay->text(), "&Stay On Top (Session Only)");
    EXPECT_TRUE(stay->isChecked());
    stay->trigger();
    menu.hide();
    // Runs the pending events first, so that a choice reported through the event queue is counted
    // too.
    QCoreApplication::processEvents();
    EXPECT_EQ(target.events, (Events{"initMenu", "command 502"}));
}

TEST_F(QtAppWindowTest, TopmostTogglesTheStayOnTopHintAndKeepsTheWindowShown) {
    window.showMinimizedNoActivate();
    window.setTopmost(true);
    EXPECT_TRUE(window.isTopmost());
    EXPECT_TRUE(window.readout().windowFlags() & Qt::WindowStaysOnTopHint);
    // Qt hides a widget when its window flags change, so setTopmost() has to show the readout
    // again, in both directions.
    EXPECT_TRUE(window.readout().isVisible());
    window.setTopmost(false);
    EXPECT_FALSE(window.readout().windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.readout().isVisible());
}

TEST(SystemMenuView, FillsAQMenuFromTheModel) {
    SystemMenu model = SystemMenu::standard();
    model.removeCommand(SC_MINIMIZE);
    model.setText(SC_RESTORE, "&Restore (Main Screen)");
    // Positions count from 0 and after the removal above: Restore, Move and Size hold 0 to 2, so
    // the separator lands between Size and Maximize.
    model.insertSeparatorAt(3);
    model.append(kStayOnTop, "&Stay On Top");
    model.setChecked(kStayOnTop, true);
    QMenu menu;
    SystemMenuView::fill(menu, model);
    QStringList texts;
    for (QAction* action : menu.actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(texts, (QStringList{"&Restore (Main Screen)", "&Move", "&Size", "-", "Ma&ximize", "-",
                                  "&Close", "-", "S&witch To...", "&Stay On Top"}));
    EXPECT_TRUE(menu.actions().back()->isChecked());
    // Each command's id travels in its action's data, which is how a triggered action can be told
    // from the others whatever its text says.
    EXPECT_EQ(menu.actions().back()->data().toUInt(), kStayOnTop);
    EXPECT_FALSE(menu.actions().front()->isChecked());
    SystemMenuView::fill(menu, model);
    EXPECT_EQ(menu.actions().size(), texts.size()) << "refilling replaces the items";
}

}  // namespace
