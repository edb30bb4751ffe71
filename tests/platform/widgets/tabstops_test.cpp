// A list box's tab stops, as the installer's version lists use them for their
// two columns: a tab goes to the next stop, at the distance the program set or
// else every eight average characters.
#include <QFontMetrics>
#include <QListWidget>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

#include "platform/widgets/qtdialoghost.h"
#include "platform/widgets/qtdialogwindow.h"
#include "tests/support/dialogtemplates.h"
#include "tests/support/probebehaviour.h"

namespace {

TEST(ListTabStops, ATabGoesToTheNextStop) {
    platform::QtDialogHost host;
    testsupport::ProbeBehaviour behaviour;
    const platform::DialogTemplate t = testsupport::ButtonsOnly(
        {{101, platform::ControlKind::ListBox, "", 4, 4, 150, 40, platform::StyleVScroll},
         testsupport::kOk});
    auto window = host.createModeless(t, behaviour, false);
    auto& qt = static_cast<platform::QtDialogWindow&>(*window);
    auto* list = qt.widget().findChild<QListWidget*>(QStringLiteral("ctl_101"));
    ASSERT_NE(list, nullptr);
    // The width the list gives a line of that text, its margins taken off.
    const auto lineWidth = [&](const std::string& text) {
        window->addItem(101, text);
        QStyleOptionViewItem option;
        option.initFrom(list);
        const QModelIndex index = list->model()->index(list->count() - 1, 0);
        return list->itemDelegate()->sizeHint(option, index).width() - 4;
    };
    const QFontMetrics metrics(list->font());
    const int eight = 8 * metrics.averageCharWidth();
    const int value = lineWidth("value");  // the last column alone
    const int stop = window->dialogUnitsToPixelsX(40);
    const std::string longLabel = "A label longer than one stop";
    const int longWidth = metrics.horizontalAdvance(QString::fromStdString(longLabel));
    ASSERT_GT(longWidth, stop);
    ASSERT_LT(longWidth, 3 * stop);
    const int nextStop = (longWidth / stop + 1) * stop;

    struct Case {
        const char* what;
        int stopUnits;  // 0: none set
        std::string text;
        int width;
    };
    const Case cases[] = {
        {"no stop set: every eight characters", 0, "ab\tvalue", eight + value},
        {"the stop set", 40, "ab\tvalue", stop + value},
        {"past the first stop: the next one", 40, longLabel + "\tvalue", nextStop + value},
        {"two tabs: two stops", 40, "a\tb\tvalue", 2 * stop + value},
    };
    for (const Case& c : cases) {
        if (c.stopUnits > 0) {
            window->setTabStop(101, c.stopUnits);
        }
        EXPECT_NEAR(lineWidth(c.text), c.width, 1) << c.what;
    }
}

}  // namespace
