// The installer's additions to the Qt dialog face: modeless dialogs without
// dialog keys, placing, list tab stops, top lines, scroll notification, limits.

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/widgets/qtdialoghost.h"
#include "platform/widgets/qtdialogwindow.h"
#include "tests/support/probebehaviour.h"

using namespace platform;
using testsupport::ProbeBehaviour;

namespace {

// A small template with a scrolling list, an edit and a default button. The tests address the
// controls by these ids, 101 for the list and 2 for the button.
DialogTemplate installerLike() {
    DialogTemplate t;
    t.name = "InstallerLike";
    t.caption = "Installer";
    t.width = 200;
    t.height = 120;
    t.controls = {
        {101, ControlKind::ListBox, "", 4, 4, 120, 40, StyleVScroll | StyleHScroll},
        {105, ControlKind::Edit, "", 4, 50, 120, 12, StyleNone},
        {2, ControlKind::DefPushButton, "&Cancel", 80, 90, 40, 14, StyleNone},
    };
    return t;
}

// Looks a control up by its object name, so id 101 is searched as "ctl_101". The result is null if
// no child has both that name and the requested widget type.
template <typename Widget>
Widget* find(QtDialogWindow& window, int id) {
    return window.widget().findChild<Widget*>(QStringLiteral("ctl_%1").arg(id));
}

TEST(QtModelessDialog, EnterAndEscapeAreNoCommandsButTheButtonIs) {
    QtDialogHost host;
    int shown = 0;
    // A local struct cannot capture the test's variables, so it counts through a pointer. The
    // pointer must be set before the dialog is created, because passing true below shows the
    // dialog at once and onShow runs then.
    struct Counting : ProbeBehaviour {
        int* shown;
        void onShow(DialogWindow&) override { ++*shown; }
    } behaviour;
    behaviour.shown = &shown;
    auto window = host.createModeless(installerLike(), behaviour, true);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isShown());
    EXPECT_EQ(shown, 1);
    auto& qt = static_cast<QtDialogWindow&>(*window);
    QPushButton* cancel = find<QPushButton>(qt, 2);
    // Return goes to the focused default button, the case most likely to press it. Escape is tried
    // on both the button and the dialog itself, as either could handle it.
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Return);
    QTest::keyClick(cancel, Qt::Key_Escape);
    QTest::keyClick(&qt.widget(), Qt::Key_Escape);
    // Delivers whatever may still be queued, so that an empty list means no command was raised
    // rather than one not yet delivered.
    host.pumpMessages();
    EXPECT_TRUE(behaviour.commands.empty());
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(behaviour.commands, (std::vector<std::pair<int, int>>{{2, NotifyClicked}}));
    window->hide();
    EXPECT_FALSE(window->isShown());
    // Hiding leaves the dialog alive; destroying the window is what brings the single destroyed
    // notice.
    window.reset();
    EXPECT_EQ(behaviour.destroyed, 1);
}

TEST(QtModelessDialog, PlacingAndLists) {
    QtDialogHost host;
    ProbeBehaviour behaviour;
    auto window = host.createModeless(installerLike(), behaviour, false);
    auto& qt = static_cast<QtDialogWindow&>(*window);
    window->moveTo(30, 40);
    // Positions count from the primary screen's corner, which need not be the origin of the
    // desktop when there are several screens.
    EXPECT_EQ(qt.widget().pos(),
              QPoint(30, 40) + QGuiApplication::primaryScreen()->geometry().topLeft());
    EXPECT_GT(window->frameSize().width, 0);

    // Thirty rows are more than the list can show at once, so rows 7 and 12 can really become the
    // top one.
    for (int i = 0; i < 30; ++i) {
        window->addItem(101, "Label " + std::to_string(i) + ":\tvalue");
    }
    window->setTabStop(101, 40);
    window->setHorizontalExtent(101, 2000);
    window->show();
    // The scroll ranges are settled only after the shown dialog has been laid out, so events run
    // before they are read.
    QApplication::processEvents();
    QListWidget* list = find<QListWidget>(qt, 101);
    // The range covers what does not fit: the extent of 2000 less the visible width. Ten pixels
    // are allowed for margins.
    EXPECT_GE(list->horizontalScrollBar()->maximum(), 2000 - list->viewport()->width() - 10);
    window->setTopIndex(101, 7);
    EXPECT_EQ(window->topIndex(101), 7);
    // Drops what the earlier steps may have raised, so that the notification found below belongs
    // to the scroll.
    behaviour.commands.clear();
    // Moves the bar itself, as a user would, instead of calling the window. One step of the bar is
    // one row here, so the value 12 makes row 12 the top.
    list->verticalScrollBar()->setValue(12);
    QApplication::processEvents();  // the notification comes after the scroll
    EXPECT_EQ(window->topIndex(101), 12);
    ASSERT_FALSE(behaviour.commands.empty());
    EXPECT_EQ(behaviour.commands.back(), (std::pair<int, int>{101, NotifyScroll}));
    EXPECT_GT(window->textWidth(101, "Product version:"), window->textWidth(101, "Company:"));
    EXPECT_EQ(window->dialogUnitsToPixelsX(4) > 0, true);
}

}  // namespace
