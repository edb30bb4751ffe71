/*
 * Hands ShowMessage a recorder instead of the platform's message boxes, then reads back the text,
 * caption, style and ownership of the one box each call put up.
 */
#include "meter/engine/showmessage.h"

#include <gtest/gtest.h>

#include "platform/simulated/scriptedmessageboxes.h"

namespace {

TEST(ShowMessage, FormatsIntoAnUnownedExclamationBox) {
    platform::ScriptedMessageBoxes boxes;
    meter::ShowMessage(boxes, "Warning", "Cannot open %s (%d)", "Kronodex.DAT", 5);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Cannot open Kronodex.DAT (5)");
    EXPECT_EQ(boxes.shown()[0].caption, "Warning");
    EXPECT_EQ(boxes.shown()[0].style, platform::MB_OK | platform::MB_ICONEXCLAMATION);
    EXPECT_FALSE(boxes.shown()[0].owned);
}

TEST(ShowMessage, CutsLongTextsTo255BytesAtACharacter) {
    struct Case {
        std::string text;
        std::size_t shownLength;
    };
    // One byte short of the limit, so the two-byte © ends at byte 256 and is dropped whole; a
    // plain cut at 255 would leave a lone \xC2. Taking one 'a' off makes 253 + 2 = 255.
    const std::string a254(254, 'a');
    const Case cases[] = {
        {std::string(255, 'a'), 255},
        {std::string(300, 'a'), 255},
        {a254 + "\xC2\xA9", 254},            // the © would straddle the limit
        {a254.substr(1) + "\xC2\xA9", 255},  // it just fits
    };
    for (const Case& c : cases) {
        platform::ScriptedMessageBoxes boxes;
        meter::ShowMessage(boxes, "Caption", "%s", c.text.c_str());
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, c.text.substr(0, c.shownLength));
    }
}

}  // namespace
