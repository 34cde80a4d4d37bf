/*
 * Checks how ZoomPositionFor turns two fractions into the top left corner of the zoom frame: each
 * fraction is applied to the room left beside the frame, cut toward zero and kept from going
 * negative.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "camera/Canon/Operations/Impl/CanonInputOperation.hpp"

namespace Lumiqhost::Canon::Operations::Impl {
namespace {

struct PositionCase {
    // Becomes the suffix of the test's name, so it must be unique and hold only characters that
    // googletest accepts there.
    const char* name;
    double vx1;
    double vy1;
    std::int32_t fullWidth;
    std::int32_t frameWidth;
    std::int32_t x;
    std::int32_t y;
};

class ZoomPositionTest : public ::testing::TestWithParam<PositionCase> {};

TEST_P(ZoomPositionTest, FractionOfTheFreeRoomCutTowardZeroAndKeptInside) {
    const PositionCase& c = GetParam();
    const EDSDKLib::EdsSize coordinateSystem{c.fullWidth, 4000};
    // The frame's present corner, 2400 and 1600, must not affect the result: the Origin case still
    // yields 0 and 0.
    const EDSDKLib::EdsRect zoomRect{{2400, 1600}, {c.frameWidth, 800}};
    const EDSDKLib::EdsPoint point =
        CanonInputOperation::ZoomPositionFor(c.vx1, c.vy1, coordinateSystem, zoomRect);
    EXPECT_EQ(point.x, c.x);
    EXPECT_EQ(point.y, c.y);
}

// Middle gives (6000 - 1200) * 0.5 = 2400 and (4000 - 800) * 0.25 = 800. CutTowardZero gives
// 1599.84, cut to 1599, and 0.32, cut to 0. A frame of 1200 in a width of 1000 leaves -200, which
// becomes 0. The widest case reaches 2147483646, which must survive without overflow or rounding.
INSTANTIATE_TEST_SUITE_P(Cases, ZoomPositionTest,
                         ::testing::Values(PositionCase{"Middle", 0.5, 0.25, 6000, 1200, 2400, 800},
                                           PositionCase{"FarCorner", 1, 1, 6000, 1200, 4800, 3200},
                                           PositionCase{"Origin", 0, 0, 6000, 1200, 0, 0},
                                           PositionCase{"CutTowardZero", 0.3333, 0.0001, 6000, 1200, 1599, 0},
                                           PositionCase{"FrameWiderThanTheView", 1, 0, 1000, 1200, 0, 0},
                                           PositionCase{"WidestCoordinates", 1, 1, 2147483647, 1, 2147483646,
                                                        3200}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Lumiqhost::Canon::Operations::Impl
