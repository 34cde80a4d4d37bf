/*
 * Runs the camera health handler against a fake camera world, scripted property reads and a manual
 * clock, then checks the JSON it writes. A test adjusts values_ or the active camera, calls Run,
 * and inspects either the returned result or the writer's captured answer. The parameterized
 * suites cover the includeRecommendations parameter and the thermal classification, calling the
 * handler's static functions directly for the exact mapping. GoogleTest builds a new fixture for
 * each test, so scripted values do not carry over between rows.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "camera/testing/FakeInternalPropertyOperation.hpp"
#include "diagnostics/engine/Features/Health/GetCameraHealthDiagnosticsHandler.hpp"
#include "diagnostics/engine/tests/CameraMethodsCapturingWriter.hpp"
#include "diagnostics/engine/tests/CameraMethodsFakes.hpp"
#include "edsdk/EDSDK.h"
#include "testing/ManualWallClock.hpp"

namespace Lumiqhost::Diagnostics::Features::Health {
namespace {

using Canon::CanonOperationResult;
using Diagnostics::Request;
using Lumiq::Coord::CancellationToken;
using LumiqServerApi::Common::PropertyValue;
using Handler = GetCameraHealthDiagnosticsHandler;

class CameraHealthMethodTest : public ::testing::Test {
  protected:
    // Each property read answers its scripted 32-bit value, or fails with its scripted error.
    CameraHealthMethodTest() {
        // handler_ already shares this properties_ object, so installing the callback in the
        // constructor body still reaches it. The callback looks up the maps at call time, which
        // lets a test change them after construction.
        properties_->getData = [this](const auto&, std::uint32_t propertyId, const std::string&,
                                      const CancellationToken&) {
            // A scripted error wins over a scripted value for the same property.
            if (const auto error = errors_.find(propertyId); error != errors_.end()) {
                return CanonOperationResult<PropertyValue>(false, "EdsGetPropertyData Error", error->second,
                                                           std::nullopt);
            }
            PropertyValue::Fields fields;
            // An unscripted property succeeds with 0 instead of failing. Checking count first
            // keeps operator[] from inserting an entry.
            fields.ValueInt = values_.count(propertyId) ? values_[propertyId] : 0;
            fields.IsValueIntSet = true;
            return CanonOperationResult<PropertyValue>(true, "EdsGetPropertyData OK", 0,
                                                       PropertyValue(fields));
        };
    }
    void SetUp() override {
        // Tests start with one stored camera that is also the active one; a test for the
        // unconnected case has to undo the selection.
        world_.StoreCameras({{"SIM Camera A", std::nullopt}});
        world_.cameraState->SetActiveCameraIndex(0);
    }
    // Clears the writer first so that Single sees the answer of this call alone. An answer without
    // "result", such as an error, comes back as an empty object, so such tests look at the writer
    // instead.
    Lumiq::Json::JsonValue Run(const std::string& parameters = "") {
        writer_.Clear();
        handler_.ExecuteAsync(Request("get_camera_health", parameters), writer_, CancellationToken::None());
        const auto answer = writer_.Single();
        const auto* result = answer.Find("result");
        return result != nullptr ? *result : Lumiq::Json::JsonValue::Object();
    }
    // A missing member counts as 0, the same as an empty array, so a count of 0 does not prove
    // that the member was written.
    static std::size_t Count(const Lumiq::Json::JsonValue& result, std::string_view member) {
        const auto* items = result.Find(member);
        return items == nullptr ? 0 : items->Items().size();
    }

    Diagnostics::FakeCameraWorld world_;
    // The baseline of a healthy camera: tests override single entries and leave the others, so
    // that a finding can be traced to the one changed value.
    std::map<std::uint32_t, std::int64_t> values_{{kEdsPropID_BatteryLevel, 87},
                                                  {kEdsPropID_BatteryQuality, 3},
                                                  {kEdsPropID_AvailableShots, 999},
                                                  {kEdsPropID_TempStatus, 0}};
    std::map<std::uint32_t, std::uint32_t> errors_;
    std::shared_ptr<Canon::Testing::FakeInternalPropertyOperation> properties_ =
        std::make_shared<Canon::Testing::FakeInternalPropertyOperation>();
    // Uses its default system clock, not clock_, so an event fed to it would carry the real time.
    // Without any event, stateWarnings stays empty.
    std::shared_ptr<Services::DiagnosticsStateSignalTracker> tracker_ =
        std::make_shared<Services::DiagnosticsStateSignalTracker>(world_.model.log.Factory());
    // Midnight on 2 January 2026, which appears in the answer as 2026-01-02T00:00:00Z.
    Lumiq::Testing::ManualWallClock clock_{std::chrono::sys_days(std::chrono::year(2026) / 1 / 2)};
    // Declared after the world, properties and tracker because members are initialized in
    // declaration order and their pointers are copied in here. The lambda captures this and reads
    // clock_ at each call.
    Handler handler_{{world_.cameraState, properties_, tracker_, [this] { return clock_.Now(); }}};
    Diagnostics::CameraMethodsCapturingWriter writer_;
};

TEST_F(CameraHealthMethodTest, AHealthyCameraIsOkWithNothingToRecommend) {
    Run();
    // Compares the whole answer as text, so member order, explicit nulls and empty arrays are all
    // pinned, not just the values.
    EXPECT_EQ(
        writer_.Result(),
        R"({"timestampUtc":"2026-01-02T00:00:00Z","identity":{"index":0,"model":"SIM Camera A","port":""},)"
        R"("status":"OK","power":{"batteryLevelRaw":87,"batteryLevelPercent":87,"acAdapterConnected":false,)"
        R"("batteryQualityRaw":3},"thermal":{"tempStatusRaw":0,"state":"normal","errorName":null,"overheatRisk":false},)"
        R"("availability":{"cameraConnected":true,"isBusy":false,"shootingAvailable":true,"availableShots":999,)"
        R"("busyReason":null},"stateWarnings":[],"findings":[],"recommendations":[]})");
    EXPECT_EQ(handler_.ParameterSchema(),
              (Contracts::Json::OrderedMap<std::string>{{"includeRecommendations", "bool"}}));
}

TEST_F(CameraHealthMethodTest, NoActiveCameraIsNotConnected) {
    // An index of -1 deselects the camera that SetUp made active, while the camera itself stays
    // stored.
    world_.cameraState->SetActiveCameraIndex(-1);
    Run();
    EXPECT_EQ(writer_.Error(), "camera_not_connected: No camera connected. Use select_camera first.");
}

struct RecommendationsCase {
    // Becomes the test name suffix, so it must be unique within the suite and use only characters
    // GoogleTest accepts in names.
    std::string name;
    std::string parameters;  // "": absent
    bool included;
};

// Derives from the health fixture so that each row can check the parser and also run the whole
// handler with the same parameters.
class IncludeRecommendationsTest : public CameraHealthMethodTest,
                                   public ::testing::WithParamInterface<RecommendationsCase> {};

TEST_P(IncludeRecommendationsTest, OnlyTheLiteralFalseOrANonBooleanTurnsThemOff) {
    // An empty string in the row stands for absent parameters and becomes nullopt; other rows are
    // parsed as JSON.
    EXPECT_EQ(Handler::DeserializeIncludeRecommendations(
                  GetParam().parameters.empty()
                      ? std::nullopt
                      : std::optional(Contracts::Json::RawJson::Parse(GetParam().parameters))),
              GetParam().included);
    // A battery level of 15 in place of 87 yields one finding with two recommendations, giving the
    // switch something to hide. The finding must remain even when the recommendations are turned
    // off.
    values_[kEdsPropID_BatteryLevel] = 15;
    const auto result = Run(GetParam().parameters);
    EXPECT_EQ(Count(result, "findings"), 1u);
    EXPECT_EQ(Count(result, "recommendations"), GetParam().included ? 2u : 0u);
}

// Absent parameters, a missing member and a non-object keep the default of true. Once the member
// exists, only the boolean true includes them: "true", 1 and null count as false.
INSTANTIATE_TEST_SUITE_P(
    Rows, IncludeRecommendationsTest,
    ::testing::Values(RecommendationsCase{"Absent", "", true},
                      RecommendationsCase{"NoMember", R"({"other":false})", true},
                      RecommendationsCase{"NotAnObject", R"([false])", true},
                      RecommendationsCase{"True", R"({"includeRecommendations":true})", true},
                      RecommendationsCase{"False", R"({"includeRecommendations":false})", false},
                      RecommendationsCase{"String", R"({"includeRecommendations":"true"})", false},
                      RecommendationsCase{"Number", R"({"includeRecommendations":1})", false},
                      RecommendationsCase{"Null", R"({"includeRecommendations":null})", false}),
    [](const auto& info) { return info.param.name; });

struct ThermalCase {
    std::string name;
    // The rows fill this as success flag, value, error code: {true, 3, 0} is a read of 3, {false,
    // 0, 0x81} a read that failed with 0x81.
    Handler::PropertyReadResult read;
    std::string state;
    std::optional<std::string> errorName;
};

// Needs no camera fixture, because ClassifyThermalState is static and works from the read result
// alone.
class ThermalClassificationTest : public ::testing::TestWithParam<ThermalCase> {};

TEST_P(ThermalClassificationTest, ClassifiesTheValueOrTheFailure) {
    const auto [state, errorName] = Handler::ClassifyThermalState(GetParam().read);
    EXPECT_EQ(state, GetParam().state);
    EXPECT_EQ(errorName, GetParam().errorName);
}

// Values 0 to 5 each have their own state and 6 falls to "unknown". 0x10003 is 0x10000 + 3 and
// must classify as 3 does, while 0x2FFFF is the movie restriction. For failed reads the error code
// decides: 0x81 and 0x2019 share one busy state but keep separate error names, and a failure with
// code 0 is "error_other".
INSTANTIATE_TEST_SUITE_P(
    Rows, ThermalClassificationTest,
    ::testing::Values(
        ThermalCase{"Normal", {true, 0, 0}, "normal", std::nullopt},
        ThermalCase{"Warning", {true, 1, 0}, "warning_indication", std::nullopt},
        ThermalCase{"ReducedFrameRate", {true, 2, 0}, "reduced_frame_rate", std::nullopt},
        ThermalCase{"LiveViewProhibited", {true, 3, 0}, "live_view_prohibited", std::nullopt},
        ThermalCase{"ShootingProhibited", {true, 4, 0}, "shooting_prohibited", std::nullopt},
        ThermalCase{"Degraded", {true, 5, 0}, "degraded_still_image_quality_warning", std::nullopt},
        ThermalCase{"Unknown", {true, 6, 0}, "unknown", std::nullopt},
        ThermalCase{"LowBitsDecideAbove", {true, 0x10003, 0}, "live_view_prohibited", std::nullopt},
        ThermalCase{"MovieRestriction", {true, 0x2FFFF, 0}, "restriction_movie_recording", std::nullopt},
        ThermalCase{"ProtectionViolation", {false, 0, 0x09}, "unsupported", "EDS_ERR_PROTECTION_VIOLATION"},
        ThermalCase{
            "PropertiesUnavailable", {false, 0, 0x50}, "unsupported", "EDS_ERR_PROPERTIES_UNAVAILABLE"},
        ThermalCase{"DeviceBusy", {false, 0, 0x81}, "error_device_busy", "EDS_ERR_DEVICE_BUSY"},
        ThermalCase{"PtpBusy", {false, 0, 0x2019}, "error_device_busy", "EDS_ERR_PTP_DEVICE_BUSY"},
        ThermalCase{"NotANumber", {false, 0, 0}, "error_other", "EDS_ERR_OK"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Features::Health
