// The installer's dialog templates show their texts whole at the usual desktop
// font sizes, as the Qt face builds them.

#include <gtest/gtest.h>

#include "setup/install/diskprompt.h"
#include "setup/install/progressdialog.h"
#include "setup/install/versionconflictdialog.h"
#include "setup/resources/destdirdialog.h"
#include "setup/resources/initializingdialog.h"
#include "tests/platform/widgets/textsfit.h"

TEST(SetupTemplates, TemplateTextsFitAtEveryFontSize) {
    for (auto* dialogTemplate :
         {setup::resources::InitializingDialog, setup::resources::DestDirDialog,
          setup::DiskPromptDialogTemplate, setup::ProgressDialogTemplate,
          setup::VersionConflictDialogTemplate}) {
        testsupport::ExpectTemplateTextsFit(dialogTemplate());
    }
}
