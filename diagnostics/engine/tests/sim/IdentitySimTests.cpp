// Property probing and get_camera_identity over the simulated camera and the real camera layer.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/util/TimerFactory.hpp"
#include "camera/testing/SimCameraOperations.hpp"
#include "camera/testing/SimCameraRig.hpp"
#include "diagnostics/contract/requests/DiagnosticsApiRequest.hpp"
#include "diagnostics/contract/results/identity/CameraIdentityResult.hpp"
#include "diagnostics/engine/Features/Identity/BaselineProperties.hpp"
#include "diagnostics/engine/Features/Identity/CameraPropertyProber.hpp"
#include "diagnostics/engine/Features/Identity/GetCameraIdentityDiagnosticsHandler.hpp"
#include "diagnostics/engine/tests/IdentityResponseCapture.hpp"
#include "diagnostics/engine/tests/IdentityTestServices.hpp"
#include "edsdk/EDSDK.h"
#include "sdk/Canon/Values/Prop/EdsPropertyIdHelper.hpp"

namespace Lumiqhost::Diagnostics::Features::Identity {
namespace {

using Contracts::Results::Identity::CameraCapabilityEnumValue;
using Contracts::Results::Identity::CameraCapabilityPropertySnapshot;
using Contracts::Results::Identity::CameraIdentityResult;

// One camera whose properties show each edge of the probe: both reads unsupported (BatteryQuality), the
// descriptor unavailable (BatteryLevel), read-only access (AEMode), no allowed values (Av), an ISO value
// without a label, a busy size read (DriveMode) and an error code the SDK layer cannot name
// (WhiteBalance); 0x01000433 is a property only the discovery knows.
constexpr const char* kScenario = R"({"models": {"A": {"description": "SIM Camera A", "properties": {
        "0x10": {"error": "EDS_ERR_NOT_SUPPORTED"},
        "0x8": {"desc_error": "EDS_ERR_PROPERTIES_UNAVAILABLE"},
        "0x400": {"access": 0, "desc": [1, 3]},
        "0x405": {"desc": []},
        "0x402": {"desc": ["0x48", "0x7777"]},
        "0x401": {"size_error": "EDS_ERR_DEVICE_BUSY"},
        "0x106": {"size_error": "0x0000ABCD", "desc_error": "0x0000ABCD"},
        "0x01000433": {"value": 1, "access": 2, "desc": [0, 1]}}}},
      "cameras": [{"model": "A", "port": "sim-usb:001:004"}]})";

// A camera with no firmware text, started without a body id.
constexpr const char* kBlankScenario = R"({"models": {"A": {"description": "SIM Camera A", "firmware": ""}},
      "cameras": [{"model": "A", "port": "sim-usb:001:005"}]})";

// Runs the identity code over a simulated camera. A test calls Start first, since it fills the
// services that Identify and the direct probes use.
class IdentitySimTest : public ::testing::Test {
  protected:
    void Start(const char* scenario, const std::vector<std::string>& bodyIds) {
        rig_.Start(scenario, bodyIds);
        // Taken only after the rig has started, because the operations are built from its harness.
        // The services then share this property operation and the harness's camera store.
        internal_ = Canon::Testing::SimCameraOperations(rig_.harness).internalProperty;
        services_ = Diagnostics::IdentityTestServices(internal_, rig_.harness.store, rig_.Loggers());
    }

    std::shared_ptr<const CameraIdentityResult> Identify() { return Identify(writer_); }
    // Each call makes a new handler over the same services, so properties discovered between calls
    // are kept. The capture is read for its only result, so a second call in one test needs a
    // writer of its own.
    std::shared_ptr<const CameraIdentityResult> Identify(Diagnostics::IdentityResponseCapture& writer) {
        GetCameraIdentityDiagnosticsHandler handler(services_);
        handler.ExecuteAsync(
            Contracts::Requests::DiagnosticsApiRequest("id-1", "get_camera_identity", std::nullopt), writer,
            rig_.Token());
        return writer.OnlyResult<CameraIdentityResult>();
    }

    // Declared first and so destroyed last, after the operation and the services that were built
    // from it.
    Canon::Testing::SimCameraRig rig_;
    std::shared_ptr<Canon::Operations::Impl::CanonInternalPropertyOperation> internal_;
    DependencyInjection::DiagnosticsServices services_;
    Diagnostics::IdentityResponseCapture writer_;
};

// --- One property at a time ------------------------------------------------------------------------------

struct EdgeRow {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must differ from row to row.
    const char* name;
    std::uint32_t propertyId;
    // "full" when both the value read and the descriptor read succeed, "partial" when one does,
    // "unsupported" when neither does.
    const char* supportLevel;
    bool canRead;
    // Needs at least one allowed value: Av has a good descriptor with an empty list, so this is
    // false there while the level stays "full".
    bool canEnumerateValues;
    // Follows the descriptor's access and not the value read: access 2 gives true even for the
    // busy DriveMode, access 0 gives false for AEMode.
    bool canSet;
    // "ok" when both reads succeed. Otherwise it joins what failed, its state and the error name
    // in lower case: DriveMode's busy size read gives "read" + "busy" + "device_busy", and when
    // both reads fail the text begins with "unsupported".
    const char* reason;
    const char* readState;
    std::optional<std::uint32_t> readError;
    const char* descriptorState;
    // Empty means that the descriptor was read, and the test derives from this whether a
    // descriptor form is expected.
    std::optional<std::uint32_t> descriptorError;
    std::optional<std::uint32_t> descriptorAccess;
    std::vector<std::int32_t> values;
    // May be shorter than values: 0x7777 has no ISO label and is left out here, while it stays
    // among the values.
    std::vector<CameraCapabilityEnumValue> labels;
};

// Joins the rig of the fixture with the row as parameter. GoogleTest makes a new object for each
// row, so each one probes a freshly started camera.
class PropertyProbeEdgeTest : public IdentitySimTest, public ::testing::WithParamInterface<EdgeRow> {};

TEST_P(PropertyProbeEdgeTest, ReadsBecomeStatesLevelsAndReasons) {
    const EdgeRow& row = GetParam();
    Start(kScenario, {"SIM000000001"});
    // The category is passed through unchanged, and the name comes from the id, so the rows need
    // no name for the property.
    const PropertySpec spec{
        "body", Canon::Values::Prop::EdsPropertyIdHelper::PropertyIdToString(row.propertyId), row.propertyId};
    const CameraCapabilityPropertySnapshot probe =
        services_.PropertyProber->ProbePropertyAsync(rig_.Camera(), spec, rig_.Token());

    EXPECT_EQ(probe.Category(), "body");
    EXPECT_EQ(probe.Name(), spec.Name);
    EXPECT_EQ(probe.PropertyId(), row.propertyId);
    EXPECT_EQ(probe.SupportLevel(), row.supportLevel);
    // A partly supported property still counts as supported: BatteryLevel without its descriptor
    // is "partial" and gives true.
    EXPECT_EQ(probe.Supported(), std::string(row.supportLevel) != "unsupported");
    EXPECT_EQ(probe.CanRead(), row.canRead);
    EXPECT_EQ(probe.CanEnumerateValues(), row.canEnumerateValues);
    EXPECT_EQ(probe.CanSet(), row.canSet);
    EXPECT_EQ(probe.Reason(), row.reason);
    EXPECT_EQ(probe.ReadState(), row.readState);
    EXPECT_EQ(probe.ReadError(), row.readError);
    EXPECT_EQ(probe.DescriptorState(), std::optional<std::string>(row.descriptorState));
    EXPECT_EQ(probe.DescriptorError(), row.descriptorError);
    EXPECT_EQ(probe.DescriptorAccess(), row.descriptorAccess);
    EXPECT_EQ(probe.DescriptorForm().has_value(), !row.descriptorError.has_value());
    // Type and size come with a successful value read. For DriveMode the size read is busy, so
    // both are absent although the descriptor is complete.
    EXPECT_EQ(probe.DataType().has_value(), row.canRead);
    EXPECT_EQ(probe.DataSizeBytes().has_value(), row.canRead);
    EXPECT_EQ(probe.DescriptorValues(), row.values);
    EXPECT_EQ(probe.DescriptorValueLabels(), row.labels);
}

constexpr std::optional<std::uint32_t> kNone = std::nullopt;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    ScenarioProperties, PropertyProbeEdgeTest,
    ::testing::Values(
        //       name                      id     level          read   enum   set    reason
        //       readState      readError  descState      descError  access  values, labels
        EdgeRow{"BothReadsNotSupported",   0x10,  "unsupported", false, false, false, "unsupported_unsupported_not_supported",
                "unsupported",  0x7u,      "unsupported", 0x7u,      kNone,  {}, {}},
        EdgeRow{"DescriptorUnavailable",   0x8,   "partial",     true,  false, false, "descriptor_unsupported_properties_unavailable",
                "ok",           kNone,     "unsupported", 0x50u,     kNone,  {}, {}},
        EdgeRow{"ReadOnlyAccess",          0x400, "full",        true,  true,  false, "ok",
                "ok",           kNone,     "ok",          kNone,     0u,     {1, 3}, {{1, "Tv"}, {3, "M"}}},
        EdgeRow{"NoAllowedValues",         0x405, "full",        true,  false, true,  "ok",
                "ok",           kNone,     "ok",          kNone,     2u,     {}, {}},
        EdgeRow{"IsoValueWithoutLabel",    0x402, "full",        true,  true,  true,  "ok",
                "ok",           kNone,     "ok",          kNone,     2u,     {0x48, 0x7777}, {{0x48, "100"}}},
        EdgeRow{"BusySizeReadOnly",        0x401, "partial",     false, true,  true,  "read_busy_device_busy",
                "busy",         0x81u,     "ok",          kNone,     2u,     {0x00, 0x01, 0x10},
                {{0x00, "Single shooting"}, {0x01, "Continuous Shooting"}, {0x10, "Self-timer:10 sec"}}},
        EdgeRow{"UnmappedCode",            0x106, "unsupported", false, false, false, "unsupported_error_unknownerror_(0x0000abcd)",
                "error",        0xABCDu,   "error",       0xABCDu,   kNone,  {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// --- The whole method ------------------------------------------------------------------------------------

TEST_F(IdentitySimTest, AnswersTheCameraItsBaselineAndTheDiscoveredProperties) {
    Start(kScenario, {"SIM000000001"});
    // Reports a change of 0x01000433 by hand, as the camera's event would. It has to come before
    // Identify: the property is not in the baseline, so without the event it would not be probed.
    services_.PropertyDiscovery->OnEvent(
        Canon::Values::Event::CanonEventArgs::ForProperty(kEdsPropertyEvent_PropertyChanged,
                                                          kEdsPropID_ContinuousAfMode, 0),
        rig_.Camera());
    const auto result = Identify();
    ASSERT_NE(result, nullptr);

    EXPECT_EQ(result->Camera(), Contracts::Results::Identity::CameraIdentityInfo(
                                    0, "SIM Camera A", "sim-usb:001:004", "SIM000000001", "1.0.0"));
    EXPECT_EQ(result->BodyCapabilities().ProbedCount(), 19);
    EXPECT_EQ(result->LensCapabilities().ProbedCount(), 4);
    const auto& dynamic = result->DynamicCapabilities();
    // Ends the test on any other count, since the lines below read the first element.
    ASSERT_EQ(dynamic.ProbedCount(), 1);
    // An id without a known name is written as "prop_" and its eight hex digits.
    EXPECT_EQ(dynamic.Properties()[0].Name(), "prop_0x01000433");
    EXPECT_EQ(dynamic.Properties()[0].SupportLevel(), "full");
    EXPECT_EQ(dynamic.Properties()[0].CanSet(), true);
    const auto& summary = result->CapabilitySummary();
    // The total is checked against its parts: two for the body, one for the lens and none for the
    // dynamic property, which is "full", make three.
    EXPECT_EQ(summary.UnsupportedCount(),
              summary.BodyUnsupported() + summary.LensUnsupported() + summary.DynamicUnsupported());
    // BatteryLevel and DriveMode are missing from this count because one of their two reads works,
    // which makes them "partial".
    EXPECT_EQ(summary.BodyUnsupported(), 2);  // BatteryQuality and WhiteBalance
    EXPECT_EQ(summary.LensUnsupported(), 1);  // LensBarrelStatus
    EXPECT_EQ(result->DynamicState().DiscoveredPropertiesPath(), Diagnostics::IdentityNoFileStore::kPath);

    // A second probe of the unchanged camera gives the same profile.
    Diagnostics::IdentityResponseCapture secondWriter;
    const auto again = Identify(secondWriter);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->CapabilityProfileId(), result->CapabilityProfileId());
}

TEST_F(IdentitySimTest, EmptyBodyIdAndFirmwareTextAreNull) {
    Start(kBlankScenario, {""});
    const auto result = Identify();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->Camera(), Contracts::Results::Identity::CameraIdentityInfo(
                                    0, "SIM Camera A", "sim-usb:001:005", std::nullopt, std::nullopt));
    // Looks at the written JSON as well, where both members must be present with the value null
    // and not be left out.
    const auto json = writer_.OnlyResultJson();
    const auto* camera = json.Find("camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->Find("serialNumber")->IsNull());
    EXPECT_TRUE(camera->Find("firmwareVersion")->IsNull());
    // No property event was raised in this test, so there is nothing beyond the baseline to probe.
    EXPECT_TRUE(result->DynamicCapabilities().Properties().empty());
    EXPECT_EQ(result->DynamicCapabilities().ProbedCount(), 0);
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Features::Identity
