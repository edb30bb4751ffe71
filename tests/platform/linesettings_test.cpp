/*
 * Checks parseLineSettings against a table of texts, each paired with the settings expected or
 * with nullopt where the text must be refused.
 */
#include "platform/linesettings.h"

#include <gtest/gtest.h>

using platform::LineSettings;

namespace {

TEST(LineSettingsText, ParsesModeText) {
    struct Case {
        const char* text;
        std::optional<LineSettings> parsed;
    };
    // Without a port the first field is 0, and fields left out become n, 8 and 1, as for
    // "COM2:115200". An empty rate is refused.
    const Case cases[] = {
        {"COM1:9600,n,8,1", LineSettings{1, 9600, 'n', 8, 1}},
        {"com4: 2400 , E , 7 , 2", LineSettings{4, 2400, 'e', 7, 2}},
        {"19200,o,8,1", LineSettings{0, 19200, 'o', 8, 1}},
        {"COM2:115200", LineSettings{2, 115200, 'n', 8, 1}},
        {"COM3:1200,m,5", LineSettings{3, 1200, 'm', 5, 1}},
        {"COM1:9601,n,8,1", std::nullopt},
        {"COM1:9600,x,8,1", std::nullopt},
        {"COM1:9600,n,9,1", std::nullopt},
        {"COM1:9600,n,8,3", std::nullopt},
        {"COM1:9600,n,8,1,1", std::nullopt},
        {"LPT1:9600,n,8,1", std::nullopt},
        {"COM1:", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::parseLineSettings(c.text), c.parsed) << c.text;
    }
}

}  // namespace
