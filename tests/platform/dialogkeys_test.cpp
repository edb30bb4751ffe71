// What Enter, Escape, Up and Down give in a dialog, both faces alike: the
// command, its notify code, and whether the key is refused with a beep.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/dialogrules.h"
#include "tests/support/dialogtemplates.h"

namespace {

using platform::ControlKind;
using platform::KeyOutcome;
using platform::StepKey;

TEST(DialogKeys, CommandsAndBeepsOfEachKey) {
    // Two numberings meet here: the rules are asked about controls by their index in this list,
    // noted at the end of each row, while the outcomes name controls by id. Reordering the rows
    // would break the indexes used below.
    const platform::DialogTemplate t = testsupport::ButtonsOnly({
        {200, ControlKind::Edit, "10", 4, 4, 20, 12, platform::StyleNone},             // 0
        {210, ControlKind::ArrowPair, "", 26, 4, 24, 12, platform::StyleNone},         // 1
        {1, ControlKind::DefPushButton, "&Ok", 4, 30, 40, 14, platform::StyleNone},    // 2
        {2, ControlKind::PushButton, "&Cancel", 50, 30, 40, 14, platform::StyleNone},  // 3
    });
    struct Case {
        std::string what;
        std::function<KeyOutcome(const platform::ControlEnabled&)> press;
        int disabledIndex;  // -1: every control enabled
        KeyOutcome outcome;
    };
    using platform::NotifyClicked;
    using platform::NotifyLineDown;
    using platform::NotifyLineUp;
    // The 0 is the index of the edit the key is typed into; the expected command is nevertheless
    // 210, the id of the arrow pair that follows it. Escape below takes no such index.
    const auto up = [&](const auto& on) { return platform::stepKey(t, 0, StepKey::Up, on); };
    const auto down = [&](const auto& on) { return platform::stepKey(t, 0, StepKey::Down, on); };
    const auto enter = [&](const auto& on) { return platform::enterKey(t, 0, on); };
    const auto escape = [&](const auto& on) { return platform::escapeKey(t, on); };
    // Notify codes run opposite to the keys: Up expects NotifyLineDown and Down expects
    // NotifyLineUp. A refused Enter or Escape expects command -1 and a beep but still
    // NotifyClicked, whereas a disabled pair expects a default KeyOutcome.
    const Case cases[] = {
        {"Up steps the value up, silently", up, -1, {210, false, NotifyLineDown}},
        {"Down steps it down, silently", down, -1, {210, false, NotifyLineUp}},
        {"Up with the pair disabled does nothing", up, 1, {}},
        {"Enter in the field is the default button", enter, -1, {1, false, NotifyClicked}},
        {"Enter with the default button disabled beeps", enter, 2, {-1, true, NotifyClicked}},
        {"Escape is Cancel", escape, -1, {2, false, NotifyClicked}},
        {"Escape with Cancel disabled beeps", escape, 3, {-1, true, NotifyClicked}},
    };
    for (const Case& c : cases) {
        // With disabledIndex 2 this answers false for index 2 alone, which disables Ok; -1 equals
        // no index.
        const platform::ControlEnabled enabled = [&](std::size_t i) {
            return static_cast<int>(i) != c.disabledIndex;
        };
        const KeyOutcome got = c.press(enabled);
        EXPECT_EQ(got.command, c.outcome.command) << c.what;
        EXPECT_EQ(got.beep, c.outcome.beep) << c.what;
        EXPECT_EQ(got.notify, c.outcome.notify) << c.what;
    }
}

}  // namespace
