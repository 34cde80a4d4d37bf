/*
 * Pins down the conversion from PowerZoomDriveType to EdsDrivePowerZoom. A parameterised test
 * sends five wire types through ToEdsDrivePowerZoom and checks both the number and the constant
 * name that come back, while a second test casts integers that match no table entry and expects
 * ArgumentOutOfRangeException.
 */
#include <gtest/gtest.h>

#include <string>

#include "camera/Canon/Operations/Impl/PowerZoomDriveTypeExtensions.hpp"
#include "sdk/Canon/ArgumentOutOfRangeException.hpp"

namespace Lumiqhost::Canon::Operations::Impl {
namespace {

using EDSDKLib::EdsDrivePowerZoom;
using LumiqServerApi::Abstraction::Enum::PowerZoomDriveType;

struct DriveCase {
    const char* name;
    PowerZoomDriveType type;
    std::int32_t value;
    const char* member;
};

class PowerZoomDriveTypeExtensionsTest : public ::testing::TestWithParam<DriveCase> {};

// One conversion result feeds both checks: LimitOnWide must come out as 0x11, and Name of that
// same value must be kEdsDrivePowerZoom_LimitOn_Wide.
TEST_P(PowerZoomDriveTypeExtensionsTest, MapsEachWireTypeToItsSdkValue) {
    const EdsDrivePowerZoom drive = PowerZoomDriveTypeExtensions::ToEdsDrivePowerZoom(GetParam().type);
    EXPECT_EQ(static_cast<std::int32_t>(drive), GetParam().value);
    EXPECT_EQ(PowerZoomDriveTypeExtensions::Name(drive), GetParam().member);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PowerZoomDriveTypeExtensionsTest,
    ::testing::Values(
        DriveCase{"LimitOffWide", PowerZoomDriveType::LimitOffWide, 1, "kEdsDrivePowerZoom_LimitOff_Wide"},
        DriveCase{"LimitOffTele", PowerZoomDriveType::LimitOffTele, 2, "kEdsDrivePowerZoom_LimitOff_Tele"},
        DriveCase{"LimitOnWide", PowerZoomDriveType::LimitOnWide, 0x11, "kEdsDrivePowerZoom_LimitOn_Wide"},
        DriveCase{"LimitOnTele", PowerZoomDriveType::LimitOnTele, 0x12, "kEdsDrivePowerZoom_LimitOn_Tele"},
        DriveCase{"Stop", PowerZoomDriveType::Stop, 0, "kEdsDrivePowerZoom_Stop"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PowerZoomDriveTypeExtensionsRefusalTest, ValueOutsideTheTableIsAnArgumentError) {
    for (const int value : {5, -1}) {
        try {
            PowerZoomDriveTypeExtensions::ToEdsDrivePowerZoom(static_cast<PowerZoomDriveType>(value));
            // Reached when the conversion returned instead of throwing; without this line a
            // missing refusal would let the test pass. The streamed value tells which of the two
            // inputs it was.
            ADD_FAILURE() << value;
        } catch (const ArgumentOutOfRangeException& exception) {
            EXPECT_EQ(exception.ParamName(), "powerZoomDriveType");
            // ActualValue has to keep the sign, so -1 is reported as -1 and not as a large
            // unsigned number.
            EXPECT_EQ(exception.ActualValue(), value);
        }
    }
}

}  // namespace
}  // namespace Lumiqhost::Canon::Operations::Impl
