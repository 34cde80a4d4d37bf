/*
 * Checks the two steps from a request to a volume: reading volumeName from optional JSON
 * parameters, and finding that name in a volume list. The first gives no value unless the member
 * is a non-empty string; the second ignores case and returns null when nothing matches.
 */
#include "diagnostics/engine/Services/VolumeNameResolver.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "diagnostics/engine/tests/CameraMethodsFakes.hpp"

namespace Lumiqhost::Diagnostics::Services {
namespace {

struct VolumeNameCase {
    std::string name;
    std::optional<std::string> parameters;  // JSON text; none: absent
    std::optional<std::string> expected;
};

class TryParseVolumeNameTest : public ::testing::TestWithParam<VolumeNameCase> {};

TEST_P(TryParseVolumeNameTest, TakesOnlyANonEmptyStringMember) {
    // Stays empty for the Absent row, which is a request without parameters rather than one
    // holding JSON null.
    std::optional<Contracts::Json::RawJson> parameters;
    if (GetParam().parameters) {
        parameters = Contracts::Json::RawJson::Parse(*GetParam().parameters);
    }
    EXPECT_EQ(VolumeNameResolver::TryParseVolumeName(parameters), GetParam().expected);
}

// Blanks are not trimmed, so two spaces are a name. The member's own key is case-sensitive, unlike
// the volume names compared below.
INSTANTIATE_TEST_SUITE_P(
    Rows, TryParseVolumeNameTest,
    ::testing::Values(VolumeNameCase{"NonEmptyString", R"({"volumeName":"SD1"})", "SD1"},
                      VolumeNameCase{"BlanksAreAName", R"({"volumeName":"  "})", "  "},
                      VolumeNameCase{"EmptyString", R"({"volumeName":""})", std::nullopt},
                      VolumeNameCase{"Number", R"({"volumeName":1})", std::nullopt},
                      VolumeNameCase{"Null", R"({"volumeName":null})", std::nullopt},
                      VolumeNameCase{"OtherCase", R"({"VolumeName":"SD1"})", std::nullopt},
                      VolumeNameCase{"Array", R"(["SD1"])", std::nullopt},
                      VolumeNameCase{"String", R"("SD1")", std::nullopt},
                      VolumeNameCase{"Absent", std::nullopt, std::nullopt}),
    [](const auto& info) { return info.param.name; });

class TryGetVolumeByNameTest : public ::testing::Test {
  protected:
    // The camera reference is left empty, as the lookup is tested on names alone.
    std::shared_ptr<Canon::State::CameraVolumeInfo> Volume(const std::string& name) {
        return std::make_shared<Canon::State::CameraVolumeInfo>(
            Lumiqhost::Canon::Testing::FakeRef(reinterpret_cast<std::uintptr_t>(this) + volumes_.size() + 1),
            Canon::State::CameraVolumeInfo::Fields{name, 0, 0, 2, 2},
            std::weak_ptr<Canon::State::CameraListItem>(), world_.model.services);
    }
    Diagnostics::FakeCameraWorld world_;
    Canon::State::CameraListItem::VolumeList volumes_;
};

// The pointers are compared, which tells "sd" from "SD". An exact match gets no preference: "SD"
// returns the earlier "sd" at position 1. The whole name must match, so "SD2" finds nothing.
TEST_F(TryGetVolumeByNameTest, FirstMatchIgnoringCaseWins) {
    volumes_ = {Volume("CF1"), Volume("sd"), Volume("SD")};
    EXPECT_EQ(VolumeNameResolver::TryGetVolumeByName(volumes_, "Sd"), volumes_[1]);
    EXPECT_EQ(VolumeNameResolver::TryGetVolumeByName(volumes_, "SD"), volumes_[1]);
    EXPECT_EQ(VolumeNameResolver::TryGetVolumeByName(volumes_, "cf1"), volumes_[0]);
    EXPECT_EQ(VolumeNameResolver::TryGetVolumeByName(volumes_, "SD2"), nullptr);
    EXPECT_EQ(VolumeNameResolver::TryGetVolumeByName({}, "SD"), nullptr);
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Services
