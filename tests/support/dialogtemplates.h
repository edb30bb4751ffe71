#pragma once

// Small dialog templates the tests of both dialog faces build on.

#include <utility>
#include <vector>

#include "platform/dialog.h"

namespace testsupport {

// A 160 × 60 dialog named and titled "Buttons" holding only `controls`.
inline platform::DialogTemplate ButtonsOnly(std::vector<platform::ControlTemplate> controls) {
    platform::DialogTemplate t;
    t.name = "Buttons";
    t.caption = "Buttons";
    t.width = 160;
    t.height = 60;
    t.controls = std::move(controls);
    return t;
}

// Controls such dialogs are made of.
inline const platform::ControlTemplate kEdit{110, platform::ControlKind::Edit, "", 4, 4, 60,
                                             12,  platform::StyleNone};
inline const platform::ControlTemplate kOk{
    1, platform::ControlKind::PushButton, "&Ok", 4, 30, 40, 14, platform::StyleNone};
inline const platform::ControlTemplate kApply{
    135, platform::ControlKind::PushButton, "&Apply", 50, 30, 40, 14, platform::StyleNone};

}  // namespace testsupport
