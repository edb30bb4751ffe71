// The frame a dialog gets from its template: a title bar, and with a system menu
// the title bar's close button.
#include <QDialog>

#include <gtest/gtest.h>

#include "platform/widgets/qtdialoghost.h"
#include "tests/platform/widgets/dialogtesting.h"
#include "tests/support/dialogtemplates.h"
#include "tests/support/probebehaviour.h"

namespace {

// Each case changes the two switches on a dialog with just an OK button and reads the window flags
// Qt ends up with.
TEST(DialogFrame, TitleBarAndCloseButtonFollowTheTemplate) {
    struct Case {
        bool captionBar, systemMenu;
        bool frameless, title, closeButton;
    };
    // The title follows the caption bar and frameless is its opposite. The close button needs both
    // switches: in the last case a system menu without a caption bar gives none.
    const Case cases[] = {
        {true, true, false, true, true},
        {true, false, false, true, false},
        {false, true, true, false, false},
    };
    for (const Case& c : cases) {
        platform::DialogTemplate t = testsupport::ButtonsOnly({testsupport::kOk});
        t.captionBar = c.captionBar;
        t.systemMenu = c.systemMenu;
        platform::QtDialogHost host;
        testsupport::ProbeBehaviour behaviour;
        Qt::WindowFlags flags;
        // The flags are copied out while the dialog is open; runOpen then ends it with -1, so no
        // case waits for a click.
        testsupport::runOpen(host, t, behaviour,
                             [&](QDialog& dialog) { flags = dialog.windowFlags(); });
        const auto what = ::testing::Message()
                          << "caption bar " << c.captionBar << ", system menu " << c.systemMenu;
        EXPECT_EQ(flags.testFlag(Qt::FramelessWindowHint), c.frameless) << what;
        EXPECT_EQ(flags.testFlag(Qt::WindowTitleHint), c.title) << what;
        EXPECT_EQ(flags.testFlag(Qt::WindowCloseButtonHint), c.closeButton) << what;
    }
}

}  // namespace
