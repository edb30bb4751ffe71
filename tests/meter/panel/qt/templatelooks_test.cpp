// Looks of the panel's templates a user sees at once when they go wrong: the
// Status summary's rows on an even pitch inside their frames, and the setup's
// number fields centred as the dialog shows them.
#include <QDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "meter/resources/dialogparam.h"
#include "meter/resources/dialogparamids.h"
#include "meter/resources/dialogstatus.h"
#include "meter/resources/dialogstatusids.h"
#include "platform/widgets/qtdialoghost.h"
#include "tests/platform/widgets/dialogtesting.h"
#include "tests/support/probebehaviour.h"

namespace {

using platform::ControlTemplate;

const ControlTemplate& ById(const platform::DialogTemplate& t, int id) {
    for (const ControlTemplate& c : t.controls) {
        if (c.id == id) {
            return c;
        }
    }
    ADD_FAILURE() << "no control " << id;
    return t.controls.front();
}

// The summary's rows, each a label and its field on one line, one line of text
// apart (10 units for 8 units of text) within each frame, inside the frame, and
// the frames' captions clear of their first row.
TEST(StatusTemplate, RowsKeepOnePitchInsideTheirFrames) {
    namespace ids = meter::resources::statusids;
    const platform::DialogTemplate& t = meter::resources::DialogStatus();
    const std::map<std::string, std::vector<int>> groups = {
        {" Options ",
         {ids::kModem, ids::kSeekAddress, ids::kStayOnTop, ids::kSessionDisplay,
          ids::kTimedBackup}},
        {" Triggers  ", {ids::kCarrierDetect, ids::kApplication}},
        {" Provider Services ", {ids::kAllowance, ids::kFromTo, ids::kDaily}},
    };
    for (const auto& [caption, rows] : groups) {
        const auto frame =
            std::find_if(t.controls.begin(), t.controls.end(),
                         [&](const ControlTemplate& c) { return c.text == caption; });
        ASSERT_NE(frame, t.controls.end()) << caption;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const ControlTemplate& field = ById(t, rows[i]);
            // The label is the control just before its field.
            const ControlTemplate& label = *(&field - 1);
            SCOPED_TRACE(caption + label.text);
            EXPECT_EQ(label.kind, platform::ControlKind::Static);
            EXPECT_EQ(label.y, field.y);
            EXPECT_EQ(label.height, 8);
            EXPECT_LE(label.x + label.width, field.x);
            if (i == 0) {
                EXPECT_GE(field.y, frame->y + 12) << "clear of the frame's caption";
            } else {
                EXPECT_EQ(field.y - ById(t, rows[i - 1]).y, 10);
            }
            EXPECT_GT(field.x, frame->x);
            EXPECT_LE(field.x + field.width, frame->x + frame->width);
            EXPECT_LE(field.y + field.height, frame->y + frame->height - 2);
        }
    }
}

// The start day, the year and the allowance are numbers in fields of their
// own: centred, as the month's name is not.
TEST(ParamTemplateOnQt, NumberFieldsAreCentred) {
    namespace ids = meter::resources::dialogparam;
    platform::QtDialogHost host;
    testsupport::ProbeBehaviour behaviour;
    testsupport::runOpen(host, meter::resources::DialogParam(), behaviour, [](QDialog& dialog) {
        const std::pair<int, bool> fields[] = {
            {ids::kDay, true},
            {ids::kYear, true},
            {ids::kHoursPerMonth, true},
            {ids::kMonth, false},
        };
        for (const auto& [id, centred] : fields) {
            auto* edit = testsupport::control<QLineEdit>(dialog, id);
            ASSERT_NE(edit, nullptr) << id;
            EXPECT_EQ(edit->alignment().testFlag(Qt::AlignHCenter), centred) << "field " << id;
        }
    });
}

}  // namespace
