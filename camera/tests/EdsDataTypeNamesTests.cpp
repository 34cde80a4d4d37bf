/*
 * Checks the text given for SDK data types: the member's name where there is one, otherwise the
 * number in decimal.
 */
#include "camera/Canon/Operations/Impl/EdsDataTypeNames.hpp"

#include <gtest/gtest.h>

namespace Lumiqhost::Canon::Operations::Impl {
namespace {

using EDSDKLib::EdsDataType;

TEST(EdsDataTypeNamesTest, MembersGoByTheirNames) {
    EXPECT_EQ(EdsDataTypeNames::ToName(EdsDataType::Unknown), "Unknown");
    EXPECT_EQ(EdsDataTypeNames::ToName(EdsDataType::String), "String");
    EXPECT_EQ(EdsDataTypeNames::ToName(EdsDataType::UInt32), "UInt32");
    // The underscore stays as it is in the enumerator.
    EXPECT_EQ(EdsDataTypeNames::ToName(EdsDataType::Bool_Array), "Bool_Array");
    EXPECT_EQ(EdsDataTypeNames::ToName(EdsDataType::PictureStyleDesc), "PictureStyleDesc");
}

TEST(EdsDataTypeNamesTest, OtherValuesGoByTheirNumbers) {
    EXPECT_EQ(EdsDataTypeNames::ToName(static_cast<EdsDataType>(5)), "5");
    // The number is printed unsigned, so all bits set gives 4294967295 and not -1.
    EXPECT_EQ(EdsDataTypeNames::ToName(static_cast<EdsDataType>(0xFFFFFFFF)), "4294967295");
}

}  // namespace
}  // namespace Lumiqhost::Canon::Operations::Impl
