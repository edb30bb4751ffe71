// The log read for the viewer when its size says nothing of its length: a file
// that grows past the limit while it is read is too large, not unreadable.
#include "meter/views/logfile.h"

#include <gtest/gtest.h>

namespace {

TEST(ReadLogFile, AFileGrowingPastTheLimitWhileReadIsTooLarge) {
    // A regular file whose size reads 0 and whose reading yields more than
    // the limit: what a log that grows while it is read looks like.
    const std::string growing = "/proc/self/smaps";
    // Read to its end below the limit, whatever its size said.
    const meter::LogFileRead whole = meter::ReadLogFile(growing, 1u << 30);
    ASSERT_EQ(whole.state, meter::LogFileState::Read);
    ASSERT_GT(whole.bytes.size(), 8192u);

    const meter::LogFileRead read = meter::ReadLogFile(growing, 4096);
    EXPECT_EQ(read.state, meter::LogFileState::TooLarge) << read.reason;
    EXPECT_TRUE(read.bytes.empty());
    const meter::LogView view = meter::ViewOfLogFile(read);
    EXPECT_EQ(view.text, meter::kLogTooLargeText);
    EXPECT_TRUE(view.saveBlocked);
}

}  // namespace
