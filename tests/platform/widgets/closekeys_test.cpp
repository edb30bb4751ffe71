// Escape and Ctrl+W close the help window, as they close a window on the desktop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "platform/widgets/qthelpwindow.h"

namespace {

// `name` becomes part of the test's name, where gtest accepts only letters, digits and
// underscores; hence "CtrlW" without a plus sign.
struct CloseKey {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

class HelpWindowCloseKeys : public testing::TestWithParam<CloseKey> {};

TEST_P(HelpWindowCloseKeys, CloseTheWindow) {
    // The page need not exist, because the test looks only at whether the window is open.
    platform::QtHelpWindow help(QUrl(QStringLiteral("qrc:/no-such-page.html")),
                                QStringLiteral("Help"));
    help.showContents();
    ASSERT_TRUE(help.isOpen());
    QWidget* window = help.window();
    window->activateWindow();
    // Keyboard shortcuts depend on the active window, so the key must not be sent before
    // activation has happened.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The key goes to the browser inside the window, so closing has to work from the child widget
    // too.
    QTest::keyClick(help.browser(), GetParam().key, GetParam().modifiers);
    QApplication::processEvents();
    EXPECT_FALSE(help.isOpen()) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Keys, HelpWindowCloseKeys,
                         testing::Values(CloseKey{"Escape", Qt::Key_Escape, Qt::NoModifier},
                                         CloseKey{"CtrlW", Qt::Key_W, Qt::ControlModifier}),
                         [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
