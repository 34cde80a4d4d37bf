// The pure rules of the identity probe: read states, reason codes, value labels and the capability
// profile id.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/engine/Features/Identity/CameraPropertyProber.hpp"
#include "diagnostics/engine/Features/Identity/CapabilityProfileIdGenerator.hpp"
#include "edsdk/EDSDK.h"

namespace Lumiqhost::Diagnostics::Features::Identity {
namespace {

using Contracts::Results::Identity::CameraCapabilityEnumValue;
using Snapshot = Contracts::Results::Identity::CameraCapabilityPropertySnapshot;

// Checks the prober's static rules and the profile id generator on plain values, with no camera or
// service behind them. Tables of cases drive the error codes and reason texts, and each row's name
// becomes the name of its test. The profile id tests start from one fixed set of property
// snapshots and alter a copy. Some alterations must leave the id as it is, and the others must
// change it.
struct ReadStateCase {
    const char* name;
    std::uint32_t code;
    const char* state;
};

class ReadStateTest : public ::testing::TestWithParam<ReadStateCase> {};

// Compares one SDK code with the state text it must give; the states covered are ok, unsupported,
// busy and error.
TEST_P(ReadStateTest, CodeGivesItsState) {
    EXPECT_EQ(CameraPropertyProber::ClassifyReadState(GetParam().code), GetParam().state);
}

// A refusal can come as an EDSDK code or as a PTP one, so 0x81 and 0x2019 both mean busy. A code
// without a rule of its own, such as 0xABCD, falls to error and is not taken as unsupported.
INSTANTIATE_TEST_SUITE_P(Codes, ReadStateTest,
                         ::testing::Values(ReadStateCase{"Ok", 0x0, "ok"},
                                           ReadStateCase{"NotSupported", 0x7, "unsupported"},
                                           ReadStateCase{"ProtectionViolation", 0x9, "unsupported"},
                                           ReadStateCase{"PropertiesUnavailable", 0x50, "unsupported"},
                                           ReadStateCase{"InvalidParameter", 0x60, "unsupported"},
                                           ReadStateCase{"DeviceInvalidParameter", 0x86, "unsupported"},
                                           ReadStateCase{"DevicePropNotSupported", 0x200A, "unsupported"},
                                           ReadStateCase{"DeviceBusy", 0x81, "busy"},
                                           ReadStateCase{"PtpDeviceBusy", 0x2019, "busy"},
                                           ReadStateCase{"Unexpected", 0x8, "error"},
                                           ReadStateCase{"Unmapped", 0xABCD, "error"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReasonCase {
    const char* name;
    const char* prefix;
    const char* state;
    // Empty when there is no error to name; the reason is then just prefix and state.
    std::optional<std::uint32_t> code;
    const char* reason;
};

class ReasonCodeTest : public ::testing::TestWithParam<ReasonCase> {};

// The parts are joined with underscores: "read", "busy" and 0x2019 give
// "read_busy_ptp_device_busy". The prefix is not dropped when it equals the state, hence the
// doubled "unsupported_unsupported". A code without a name is spelled as eight lower-case hex
// digits.
TEST_P(ReasonCodeTest, NamesPrefixStateAndError) {
    const ReasonCase& c = GetParam();
    EXPECT_EQ(CameraPropertyProber::BuildReasonCode(c.prefix, c.state, c.code), c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, ReasonCodeTest,
    ::testing::Values(ReasonCase{"WithoutCode", "descriptor", "ok", std::nullopt, "descriptor_ok"},
                      ReasonCase{"NotSupported", "unsupported", "unsupported", 0x7u,
                                 "unsupported_unsupported_not_supported"},
                      ReasonCase{"PtpBusy", "read", "busy", 0x2019u, "read_busy_ptp_device_busy"},
                      ReasonCase{"UnmappedCodeInLowerCase", "read", "error", 0xABCDu,
                                 "read_error_unknownerror_(0x0000abcd)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The input runs 0x50, 0x7777, 0x48, so the result also shows that the labels follow the
// descriptor's order and are not sorted by value.
TEST(DescriptorValueLabelsTest, KeepsLabelledValuesInOrderAndDropsTheOthers) {
    // ISOSpeed: 0x48 is ISO 100, 0x50 ISO 200, 0x7777 has no label.
    EXPECT_EQ(CameraPropertyProber::BuildDescriptorValueLabels(kEdsPropID_ISOSpeed, {0x50, 0x7777, 0x48}),
              (std::vector<CameraCapabilityEnumValue>{{0x50, "200"}, {0x48, "100"}}));
}

// Values alone are not enough: BatteryLevel is given three of them and still yields an empty list,
// not an error or made-up labels.
TEST(DescriptorValueLabelsTest, PropertyWithoutTableOrWithoutValuesGivesNone) {
    EXPECT_TRUE(CameraPropertyProber::BuildDescriptorValueLabels(kEdsPropID_BatteryLevel, {1, 2, 3}).empty());
    EXPECT_TRUE(CameraPropertyProber::BuildDescriptorValueLabels(kEdsPropID_ISOSpeed, {}).empty());
}

// Builds a snapshot from the fields the tests vary. The defaults leave reason and values out of
// the calls where they do not matter.
Snapshot Result(std::string category, std::string name, std::string level, bool canRead, bool canSet,
                bool canEnumerate, std::string reason = "ok", std::vector<std::int32_t> values = {}) {
    Snapshot::Fields fields;
    fields.Category = std::move(category);
    fields.Name = std::move(name);
    fields.SupportLevel = std::move(level);
    fields.CanRead = canRead;
    fields.CanSet = canSet;
    fields.CanEnumerateValues = canEnumerate;
    fields.Reason = std::move(reason);
    fields.DescriptorValues = std::move(values);
    return Snapshot(std::move(fields));
}

// One probe of the three groups, the base of the profile id cases.
struct Probe {
    // Two entries, so that one case can swap them and prove that the order within a group counts.
    std::vector<Snapshot> body{Result("body", "ProductName", "full", true, false, false),
                               Result("body", "ISOSpeed", "full", true, true, true, "ok", {0x48, 0x50})};
    std::vector<Snapshot> lens{Result("lens", "LensName", "partial", true, false, false, "descriptor_busy")};
    std::vector<Snapshot> dynamic{Result("dynamic", "prop_0x01000433", "unsupported", false, false, false)};

    // Computed anew on each call, so an id asked for after a change reflects that change.
    std::string Id() const { return CapabilityProfileIdGenerator::Generate(body, lens, dynamic); }
};

TEST(CapabilityProfileIdTest, IsTheHeadOfTheDigestOfThePatternText) {
    // The pattern text is category, name, level and the three flags as 1 or 0, closed by a
    // semicolon. The id is the first 16 hex digits of its SHA-256. A fixed literal is used on
    // purpose: any change to the pattern's layout shows up here.
    const std::vector<Snapshot> body{Result("body", "ProductName", "full", true, false, false)};
    // SHA-256 of "body:ProductName:full:1:0:0;" starts 7e443dcae5dee0b3; of the empty text e3b0c44298fc1c14.
    EXPECT_EQ(CapabilityProfileIdGenerator::Generate(body, {}, {}), "7e443dcae5dee0b3");
    // Three empty groups still give a proper id and are no special case.
    EXPECT_EQ(CapabilityProfileIdGenerator::Generate({}, {}, {}), "e3b0c44298fc1c14");
}

TEST(CapabilityProfileIdTest, EqualPatternsGiveEqualIdsWhateverTheirReasonsAndValues) {
    Probe first;
    Probe second;
    // Differs from the base in its descriptor values alone: {0x60} instead of {0x48, 0x50}.
    second.body[1] = Result("body", "ISOSpeed", "full", true, true, true, "ok", {0x60});
    // Differs in its reason alone, so a lens that was busy in one probe and failing in the next
    // keeps its profile.
    second.lens[0] = Result("lens", "LensName", "partial", true, false, false, "descriptor_error_x");
    EXPECT_EQ(first.Id(), second.Id());
    EXPECT_EQ(first.Id().size(), 16u);
    // Lower case matters as much as length, since ids are compared as text.
    EXPECT_EQ(first.Id().find_first_not_of("0123456789abcdef"), std::string::npos);
}

struct ProfileChange {
    const char* name;
    // Works in place on a fresh Probe, so a case states nothing but its difference from the base.
    std::function<void(Probe&)> change;
};

class CapabilityProfileChangeTest : public ::testing::TestWithParam<ProfileChange> {};

// The base stays const and the copy is changed, so the two ids differ through this one change or
// not at all.
TEST_P(CapabilityProfileChangeTest, ChangesTheId) {
    const Probe before;
    Probe after;
    GetParam().change(after);
    EXPECT_NE(before.Id(), after.Id());
}

// Between them the cases touch all three groups, so a generator that skipped one would fail. The
// last case alters no flag; it swaps two body properties.
INSTANTIATE_TEST_SUITE_P(
    OneFlagOfOneProperty, CapabilityProfileChangeTest,
    ::testing::Values(
        ProfileChange{"SupportLevel",
                      [](Probe& p) { p.lens[0] = Result("lens", "LensName", "full", true, false, false); }},
        ProfileChange{"CanRead",
                      [](Probe& p) {
                          // CanRead flips while the level stays "unsupported", which shows that
                          // the flag enters the pattern by itself and is not derived from the
                          // level.
                          p.dynamic[0] =
                              Result("dynamic", "prop_0x01000433", "unsupported", true, false, false);
                      }},
        ProfileChange{"CanSet",
                      [](Probe& p) { p.body[0] = Result("body", "ProductName", "full", true, true, false); }},
        ProfileChange{"CanEnumerateValues",
                      [](Probe& p) { p.body[1] = Result("body", "ISOSpeed", "full", true, true, false); }},
        ProfileChange{"GroupOrder", [](Probe& p) { std::swap(p.body[0], p.body[1]); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Features::Identity
