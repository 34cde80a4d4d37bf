// The version text of the banner line.
#include <gtest/gtest.h>

#include "photogrammetry/BuildInfo.hpp"

namespace Meshfold {
namespace {

TEST(BannerTest, TheBuildDateIsWrittenYearMonthDayWithTwoDigits) {
    EXPECT_EQ(VersionTextFromBuildDate("Dec 21 2026"), "2026.12.21");
    EXPECT_EQ(VersionTextFromBuildDate("Jan  5 2027"), "2027.01.05");
    EXPECT_EQ(BannerLine().rfind("Meshfold ", 0), 0u);
}

}  // namespace
}  // namespace Meshfold
