/*
 * Checks which items the standard system menu holds, their order, and which of them can be chosen.
 */
#include "platform/systemmenu.h"

#include <gtest/gtest.h>

#include "platform/messages.h"

using platform::SystemMenu;

TEST(SystemMenu, StandardMenuHasTheUsualCommandsInOrder) {
    const SystemMenu menu = SystemMenu::standard();
    std::vector<unsigned> commands;
    for (const auto& item : menu.items()) {
        // Separators are noted as 0, so their places are compared along with the commands.
        commands.push_back(item.separator ? 0u : item.command);
    }
    EXPECT_EQ(commands,
              (std::vector<unsigned>{platform::SC_RESTORE, platform::SC_MOVE, platform::SC_SIZE,
                                     platform::SC_MINIMIZE, platform::SC_MAXIMIZE, 0,
                                     platform::SC_CLOSE, 0, platform::SC_TASKLIST}));
    // Sizing the fixed readout and the task list do nothing here: greyed.
    for (const auto& item : menu.items()) {
        const bool inert =
            item.command == platform::SC_SIZE || item.command == platform::SC_TASKLIST;
        // The loop covers the separators as well, and they are expected to count as enabled.
        EXPECT_EQ(item.enabled, !inert) << item.text;
    }
}
