/*
 * Checks how DirItemInfo reads the directory entry the SDK fills in: the folder flag, the time
 * stamp, the plain values and equality. The entries come from one helper, so a test states just
 * the fields it is about. FakeRef supplies references that are compared but stand for no real
 * camera object.
 */
#include "camera/Canon/Operations/Results/DirItemInfo.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "camera/testing/FakeCameraServices.hpp"

namespace Lumiqhost::Canon::Operations::Results {
namespace {

using Canon::Testing::FakeRef;
using namespace std::chrono;

// Name and size are fixed, which lets two entries built from the same arguments compare equal.
EDSDKLib::EdsDirectoryItemInfo Info(std::int32_t isFolder, std::uint32_t dateTime) {
    EDSDKLib::EdsDirectoryItemInfo info;
    info.Size = 4096;
    info.IsFolder = isFolder;
    info.FileName = "IMG_0001.JPG";
    info.DateTime = dateTime;
    return info;
}

struct FolderFlagCase {
    std::string name;
    std::int32_t flag;
    bool isFolder;
};

class DirItemInfoFolderFlagTest : public ::testing::TestWithParam<FolderFlagCase> {};

// The flag is a signed number and the test is greater than zero, so -1 counts as a file although a
// plain nonzero check would call it a folder.
TEST_P(DirItemInfoFolderFlagTest, OnlyAFlagAboveZeroIsAFolder) {
    EXPECT_EQ(DirItemInfo(FakeRef(7), Info(GetParam().flag, 0)).IsFolder(), GetParam().isFolder);
}

INSTANTIATE_TEST_SUITE_P(Flags, DirItemInfoFolderFlagTest,
                         ::testing::Values(FolderFlagCase{"MinusOne", -1, false},
                                           FolderFlagCase{"Zero", 0, false}, FolderFlagCase{"One", 1, true}),
                         [](const auto& info) { return info.param.name; });

struct TimeCase {
    std::string name;
    std::uint32_t dateTime;
    sys_seconds expected;
};

class DirItemInfoTimeTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(DirItemInfoTimeTest, TimeIsUnsignedSecondsSince1970Utc) {
    EXPECT_EQ(DirItemInfo(FakeRef(7), Info(0, GetParam().dateTime)).LastModifiedUtc(), GetParam().expected);
}

// 0xFFFFFFFF is 4294967295 seconds, which falls on 7 February 2106 at 06:28:15 UTC; read as a
// signed value it would be -1, one second before 1970.
INSTANTIATE_TEST_SUITE_P(
    Times, DirItemInfoTimeTest,
    ::testing::Values(TimeCase{"Zero", 0, sys_days(year(1970) / January / 1)},
                      // Read unsigned: the last second of the 32-bit range, not a time before 1970.
                      TimeCase{"AllOnes", 0xFFFFFFFF,
                               sys_days(year(2106) / February / 7) + hours(6) + minutes(28) + seconds(15)}),
    [](const auto& info) { return info.param.name; });

TEST(DirItemInfoTest, ExposesTheAnswerAndTheReference) {
    const DirItemInfo item(FakeRef(7), Info(0, 0));
    EXPECT_EQ(item.Name(), "IMG_0001.JPG");
    EXPECT_EQ(item.Size(), 4096u);
    EXPECT_EQ(item.ItemReference(), FakeRef(7));
}

// Each unequal pair differs from `item` in one thing, the reference, GroupId or Format, so a
// failure points at the part that equality left out.
TEST(DirItemInfoTest, EqualityCoversTheReferenceAndEveryField) {
    const DirItemInfo item(FakeRef(7), Info(0, 100));
    EXPECT_EQ(item, DirItemInfo(FakeRef(7), Info(0, 100)));
    EXPECT_NE(item, DirItemInfo(FakeRef(8), Info(0, 100)));
    auto changed = Info(0, 100);
    changed.GroupId = 3;
    EXPECT_NE(item, DirItemInfo(FakeRef(7), changed));
    // Built afresh to drop the changed GroupId; otherwise that field alone would make the items
    // unequal and Format would go untested.
    changed = Info(0, 100);
    changed.Format = 0x3801;
    EXPECT_NE(item, DirItemInfo(FakeRef(7), changed));
}

}  // namespace
}  // namespace Lumiqhost::Canon::Operations::Results
