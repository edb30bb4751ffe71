// List boxes on the Qt face (offscreen platform) show whole rows only, unless
// their template keeps the exact height.
#include <string>

#include <QListWidget>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "platform/widgets/dialogunits.h"
#include "platform/widgets/listbox.h"
#include "platform/widgets/qtdialoghost.h"
#include "tests/platform/widgets/dialogtesting.h"
#include "tests/support/probebehaviour.h"

using namespace platform;
using testsupport::control;

namespace {

constexpr int kPlainList = 101;
constexpr int kScrollingList = 102;
constexpr int kExactList = 103;

// The plain and the exact box share the same 110 by 53 units, so a single template rectangle
// serves to check both, and StyleNoIntegralHeight is what sets them apart.
DialogTemplate listsTemplate(int pointSize) {
    DialogTemplate t;
    t.name = "Lists";
    t.caption = "Lists";
    t.width = 240;
    t.height = 200;
    t.pointSize = pointSize;
    t.controls = {
        {kPlainList, ControlKind::ListBox, "", 4, 4, 110, 53, StyleVScroll},
        {kScrollingList, ControlKind::ListBox, "", 120, 4, 110, 52, StyleVScroll | StyleHScroll},
        {kExactList, ControlKind::ListBox, "", 4, 70, 110, 53,
         StyleVScroll | StyleNoIntegralHeight},
    };
    return t;
}

// Pixels left over under the last whole row: a viewport of 95 with rows of 13 gives 4, and whole
// rows give 0. The list must have an item, since row 0 is measured to confirm that rowHeight() is
// the height the view really uses.
int visibleRowRemainder(QListWidget& list) {
    const int row = static_cast<ListBox&>(list).rowHeight();
    EXPECT_EQ(list.visualItemRect(list.item(0)).height(), row);
    return list.viewport()->height() % row;
}

// Twenty rows are far more than 53 units hold, about six and a half lines at 8 units a line.
void fill(QListWidget& list, const QString& line) {
    for (int i = 0; i < 20; ++i) {
        list.addItem(line);
    }
}

}  // namespace

TEST(ListBoxHeight, ShowsWholeRowsWithinTheTemplateAtEveryFontSize) {
    QtDialogHost host;
    for (const int points : {6, 8, 10, 12}) {
        const DialogTemplate t = listsTemplate(points);
        testsupport::ProbeBehaviour probe;
        testsupport::runOpen(host, t, probe, [&](QDialog& dialog) {
            const std::string at = " at " + std::to_string(points) + " pt";
            auto* plain = control<QListWidget>(dialog, kPlainList);
            auto* scrolling = control<QListWidget>(dialog, kScrollingList);
            auto* exact = control<QListWidget>(dialog, kExactList);
            // A failed assertion leaves just this lambda; runOpen still ends the dialog.
            ASSERT_TRUE(plain && scrolling && exact);
            fill(*plain, QStringLiteral("short"));
            fill(*exact, QStringLiteral("short"));
            // Wider than the box: its horizontal scroll bar comes and takes room.
            fill(*scrolling, QString(80, QLatin1Char('W')));
            // Handling the first round of events can post further ones, so the queue is run twice
            // before heights are measured.
            QApplication::processEvents();
            QApplication::processEvents();
            EXPECT_EQ(visibleRowRemainder(*plain), 0) << "plain" << at;
            EXPECT_TRUE(scrolling->horizontalScrollBar()->isVisible()) << at;
            EXPECT_EQ(visibleRowRemainder(*scrolling), 0) << "scrolling" << at;
            const QRect templateArea = DialogUnits(dialog.font()).toPixels(4, 4, 110, 53);
            EXPECT_LE(plain->height(), templateArea.height()) << at;
            // With the check above this pins the height to the largest fit: for a template of 95
            // pixels and rows of 13, 83 to 95 pass.
            EXPECT_GT(plain->height(),
                      templateArea.height() - static_cast<ListBox*>(plain)->rowHeight())
                << at;
            EXPECT_EQ(exact->height(), templateArea.height()) << at;
        });
    }
}
