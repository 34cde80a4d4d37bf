// The get_camera_identity method over a fake property access: what it reads, in which order, and how the
// answer is put together.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/coord/CancellationToken.hpp"
#include "base/util/TimerFactory.hpp"
#include "camera/Canon/State/CameraList.hpp"
#include "camera/Canon/State/CanonStateStore.hpp"
#include "camera/testing/FakeInternalPropertyOperation.hpp"
#include "diagnostics/contract/requests/DiagnosticsApiRequest.hpp"
#include "diagnostics/contract/results/identity/CameraIdentityResult.hpp"
#include "diagnostics/engine/Features/Identity/BaselineProperties.hpp"
#include "diagnostics/engine/Features/Identity/CapabilityProfileIdGenerator.hpp"
#include "diagnostics/engine/Features/Identity/GetCameraIdentityDiagnosticsHandler.hpp"
#include "diagnostics/engine/tests/IdentityResponseCapture.hpp"
#include "diagnostics/engine/tests/IdentityTestServices.hpp"
#include "edsdk/EDSDK.h"
#include "sdk/Canon/EdsdkRunState.hpp"
#include "testing/CapturedLog.hpp"
#include "testing/Journal.hpp"

namespace Lumiqhost::Diagnostics::Features::Identity {
namespace {

using Canon::CanonOperationResult;
using Canon::Operations::Results::PropertySizeInfo;
using Contracts::Results::Identity::CameraIdentityResult;
using LumiqServerApi::Common::PropertyValue;

// Runs the identity handler over a scripted property access and compares the journal of reads and
// the captured answer. A test may activate a camera, announce property ids to the discovery and
// fill the error maps, then calls Run. The handler's reads come back through the callbacks set in
// the constructor, which consult those maps and note each call. The answer lands in the capturing
// writer, which the test inspects afterwards. The error maps and the firmware text have to be set
// before Run, since the callbacks look at them when a read happens.
class GetCameraIdentityHandlerTest : public ::testing::Test {
  protected:
    // Every property reads as a 4-byte UInt32 with a settable two-value descriptor, except those the test
    // breaks; the firmware text is read as data. The reads are recorded in order.
    GetCameraIdentityHandlerTest() {
        // The callbacks capture this and look up the maps at call time, so a test can break a
        // property after the fixture is built.
        internal_->getSize = [this](const auto&, std::uint32_t propertyId, const std::string& name,
                                    const auto&) -> CanonOperationResult<PropertySizeInfo> {
            Record("size " + name);
            const auto error = sizeErrors_.find(propertyId);
            if (error != sizeErrors_.end()) {
                return {false, "size failed", error->second, PropertySizeInfo{}};
            }
            return {true, "OK", 0, PropertySizeInfo{EDSDKLib::EdsDataType::UInt32, 4}};
        };
        internal_->getDesc = [this](const auto&, std::uint32_t propertyId, const std::string& name,
                                    const auto&) -> CanonOperationResult<EDSDKLib::EdsPropertyDesc> {
            // Noted before the error lookup, so a failing read still appears in the journal at its
            // place.
            Record("desc " + name);
            const auto error = descErrors_.find(propertyId);
            if (error != descErrors_.end()) {
                return {false, "desc failed", error->second, EDSDKLib::EdsPropertyDesc{}};
            }
            EDSDKLib::EdsPropertyDesc desc{};
            desc.Access = 2;
            desc.NumElements = 2;
            desc.PropDesc[0] = 0x48;
            desc.PropDesc[1] = 0x50;
            return {true, "OK", 0, desc};
        };
        internal_->getData = [this](const auto&, std::uint32_t propertyId, const std::string& name,
                                    const auto&) -> CanonOperationResult<PropertyValue> {
            // The id is part of the entry here, so the journal also proves which property the name
            // was read from.
            Record("data " + name + " " + std::to_string(propertyId));
            if (!firmware_) {
                // The failed result carries no value, so a handler that ignored the success flag
                // would find nothing to use.
                return {false, "data failed", 0x81, std::nullopt};
            }
            return {true, "OK", 0, PropertyValue(PropertyValue::Fields{0, firmware_, false, true})};
        };
        internal_->setData = [this](const auto&, std::uint32_t, const std::string& name, const auto&,
                                    const auto&) -> CanonOperationResult<> {
            // A write is refused and also journalled, so a probe that tried to set something would
            // break the exact comparison of the reads.
            Record("set " + name);
            return {false, "no writes here", 0x60};
        };
    }
    // Makes the one camera the handler can find. The store has no list until SetCameraList, which
    // is what the test without a camera relies on. The returned item lets a test change the texts
    // or announce properties for the same model.
    std::shared_ptr<Canon::State::CameraListItem> ActivateCamera() {
        auto list = std::make_shared<Canon::State::CameraList>(  // model services without SDK operations:
                                                                 // nothing clears it
            reinterpret_cast<EDSDKLib::EdsRef>(0x20),
            std::make_shared<const Canon::State::CameraModelServices>());
        auto camera = list->AddCamera(reinterpret_cast<EDSDKLib::EdsRef>(0x10));
        camera->SetCameraDescription("M1");
        camera->SetCameraPort("usb:1");
        camera->SetCameraBodyIdentification("B1");
        store_->SetCameraList(list);
        return camera;
    }

    // No wait follows, so the tests rely on ExecuteAsync having written its answer by the time it
    // returns.
    void Run() {
        GetCameraIdentityDiagnosticsHandler handler(services_);
        handler.ExecuteAsync(
            Contracts::Requests::DiagnosticsApiRequest("req-1", "get_camera_identity", std::nullopt), writer_,
            Lumiq::Coord::CancellationToken::None());
    }

    std::vector<std::string> Reads() const { return reads_.Entries(); }
    void Record(std::string read) { reads_.Add(std::move(read)); }

    // Both maps go from property id to the error code to answer with; an id that is absent reads
    // well.
    std::map<std::uint32_t, std::uint32_t> sizeErrors_;
    std::map<std::uint32_t, std::uint32_t> descErrors_;
    std::optional<std::string> firmware_;  // none: the data read fails
    Lumiq::Testing::Journal reads_;
    Lumiq::Testing::CapturedLog log_;
    // Declared ahead of services_, whose initializer hands this object to the prober. The
    // constructor body sets the callbacks later, which still works because both hold the same
    // shared object.
    std::shared_ptr<Canon::Testing::FakeInternalPropertyOperation> internal_ =
        std::make_shared<Canon::Testing::FakeInternalPropertyOperation>();
    std::shared_ptr<Canon::State::CanonStateStore> store_ = std::make_shared<Canon::State::CanonStateStore>(
        log_.Factory(), std::make_shared<Canon::EdsdkRunState>());
    // Uses internal_, store_ and log_, so it has to stay below them: members are initialized in
    // the order of their declaration.
    DependencyInjection::DiagnosticsServices services_ =
        Diagnostics::IdentityTestServices(internal_, store_, log_.Factory());
    Diagnostics::IdentityResponseCapture writer_;
};

TEST_F(GetCameraIdentityHandlerTest, WithoutActiveCameraAnswersCameraNotConnectedAndReadsNothing) {
    Run();
    EXPECT_TRUE(writer_.Responses().empty());
    const auto errors = writer_.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Id, "req-1");
    EXPECT_EQ(errors[0].Code, "camera_not_connected");
    EXPECT_EQ(errors[0].Message, "No camera connected. Use select_camera first.");
    // The check for a camera comes before the first property read.
    EXPECT_TRUE(Reads().empty());
}

TEST_F(GetCameraIdentityHandlerTest, ProbesBodyLensThenDiscoveredIdsAndSumsTheGroups) {
    const auto camera = ActivateCamera();
    auto& discovery = *services_.PropertyDiscovery;
    // ISOSpeed is already a baseline property and must not be probed a second time as a dynamic
    // one. The other two must be, in the order announced here: 0x1000433 before 0x500, which is
    // not ascending.
    for (const std::uint32_t id :
         {kEdsPropID_ContinuousAfMode, kEdsPropID_ISOSpeed, kEdsPropID_Evf_OutputDevice}) {
        discovery.OnEvent(
            Canon::Values::Event::CanonEventArgs::ForProperty(kEdsPropertyEvent_PropertyChanged, id, 0),
            camera);
    }
    // BatteryQuality fails in both maps and counts as unsupported. LensBarrelStatus and
    // Evf_OutputDevice fail here but still give a descriptor, which makes them partial.
    sizeErrors_ = {{kEdsPropID_BatteryQuality, EDS_ERR_NOT_SUPPORTED},
                   {kEdsPropID_LensBarrelStatus, EDS_ERR_NOT_SUPPORTED},
                   {kEdsPropID_Evf_OutputDevice, EDS_ERR_DEVICE_BUSY}};
    // BatteryLevel is the opposite mix: its size reads and its descriptor does not, which is
    // partial support as well.
    descErrors_ = {{kEdsPropID_BatteryQuality, EDS_ERR_NOT_SUPPORTED},
                   {kEdsPropID_BatteryLevel, EDS_ERR_PROPERTIES_UNAVAILABLE}};
    firmware_ = std::nullopt;
    Run();

    std::vector<std::string> expectedReads;
    std::vector<PropertySpec> specs = BaselinePropertySpecs::BodySpecs();
    // The range comes from two calls, so LensSpecs has to give the same container both times.
    specs.insert(specs.end(), BaselinePropertySpecs::LensSpecs().begin(),
                 BaselinePropertySpecs::LensSpecs().end());
    specs.push_back({"dynamic", "prop_0x01000433", 0x1000433});
    specs.push_back({"dynamic", "prop_0x00000500", 0x500});
    // The descriptor is asked for even when the size read has failed. BatteryQuality therefore
    // still adds two entries, and one failure does not stop the properties after it.
    for (const PropertySpec& spec : specs) {
        expectedReads.push_back("size " + spec.Name);
        expectedReads.push_back("desc " + spec.Name);
    }
    // The firmware text is the one data read, and it comes after the probes of all groups.
    expectedReads.push_back("data FirmwareVersion 7");
    EXPECT_EQ(Reads(), expectedReads);

    const auto result = writer_.OnlyResult<CameraIdentityResult>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(writer_.Responses()[0].Id, "req-1");
    const auto& body = result->BodyCapabilities();
    EXPECT_EQ(body.ProbedCount(), 19);
    // The counts add up: 17 full, 1 partial and 1 unsupported make the 19 probed, and supported
    // means full plus partial, 18.
    EXPECT_EQ(body.FullSupportCount(), 17);  // BatteryQuality unsupported, BatteryLevel partial
    EXPECT_EQ(body.PartialSupportCount(), 1);
    EXPECT_EQ(body.UnsupportedCount(), 1);
    EXPECT_EQ(body.SupportedCount(), 18);
    EXPECT_EQ(result->LensCapabilities().PartialSupportCount(), 1);  // LensBarrelStatus: descriptor only
    const auto& dynamic = result->DynamicCapabilities();
    // An assertion that ends the test, because the next line indexes the second entry.
    ASSERT_EQ(dynamic.ProbedCount(), 2);
    // Prefix, state and error name joined: the size read of Evf_OutputDevice failed as busy, and
    // that shows in the reason although the descriptor was there.
    EXPECT_EQ(dynamic.Properties()[1].Reason(), "read_busy_device_busy");
    // The summary repeats the groups' full, partial and unsupported counts: body 17, 1, 1, then
    // lens 3, 1, 0, then dynamic 1, 1, 0.
    EXPECT_EQ(result->CapabilitySummary(),
              Contracts::Results::Identity::CameraCapabilitySummary(17, 1, 1, 3, 1, 0, 1, 1, 0, 1));
    // Compared with the generator's own result, so this proves that the handler passes the right
    // groups in the right order. The text of the id is pinned down in the probe rules tests.
    EXPECT_EQ(result->CapabilityProfileId(),
              CapabilityProfileIdGenerator::Generate(
                  body.Properties(), result->LensCapabilities().Properties(), dynamic.Properties()));
    EXPECT_EQ(result->Camera(),
              Contracts::Results::Identity::CameraIdentityInfo(0, "M1", "usb:1", "B1", std::nullopt));
    EXPECT_EQ(result->DynamicState(), Contracts::Results::Identity::CameraIdentityDynamicState(
                                          Diagnostics::IdentityNoFileStore::kPath, false));
    // Looks at the JSON as well, because an unread firmware must be written as a null member;
    // leaving the member out would make Find miss it.
    const auto json = writer_.OnlyResultJson();
    EXPECT_TRUE(json.Find("camera")->Find("firmwareVersion")->IsNull());
}

TEST_F(GetCameraIdentityHandlerTest, CameraWithoutModelOrPortTextAnswersEmptyTextsAndProbesUnknownModelIds) {
    const auto camera = ActivateCamera();
    // Clearing the description takes the model name away, so the discovery has to look under its
    // key for unknown models.
    camera->SetCameraDescription(std::nullopt);
    camera->SetCameraPort(std::nullopt);
    // Announced without a camera, which files the id under that same unknown key. The probe can
    // only find it if both paths agree on the key.
    services_.PropertyDiscovery->OnEvent(
        Canon::Values::Event::CanonEventArgs::ForProperty(kEdsPropertyEvent_PropertyChanged,
                                                          kEdsPropID_Evf_OutputDevice, 0),
        nullptr);
    firmware_ = "1.2.3";
    Run();

    const auto result = writer_.OnlyResult<CameraIdentityResult>();
    ASSERT_NE(result, nullptr);
    // Missing model and port become empty texts, while the body identification set by
    // ActivateCamera stays.
    EXPECT_EQ(result->Camera(), Contracts::Results::Identity::CameraIdentityInfo(0, "", "", "B1", "1.2.3"));
    const auto& dynamic = result->DynamicCapabilities();
    ASSERT_EQ(dynamic.ProbedCount(), 1);
    // The id is padded to eight hex digits, so 0x500 becomes 00000500.
    EXPECT_EQ(dynamic.Properties()[0].Name(), "prop_0x00000500");
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Features::Identity
