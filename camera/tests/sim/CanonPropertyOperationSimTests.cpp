/*
 * Runs the Canon property operation against a simulated camera and checks what it adds to the
 * internal operation beneath it. Reads and writes go through the internal operation, whose
 * messages and errors must come out unchanged, while numeric codes gain a text label where one is
 * known. The fixture starts the simulator from a JSON scenario, then fetches the camera and its
 * id, which the expected messages contain. Description requests are checked both for labelled code
 * lists and for properties refused with an exception before the SDK is asked anything.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera/Canon/Operations/Impl/CanonInternalPropertyOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonPropertyOperation.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "camera/testing/SimCameraRig.hpp"
#include "edsdk/EDSDK.h"
#include "sdk/Canon/ArgumentOutOfRangeException.hpp"

namespace Lumiqhost::Canon::Operations::Impl {
namespace {

using Canon::Testing::SimCameraRig;
using Lumiq::Log::LogLevel;
using LumiqServerApi::Abstraction::PropertyIdType;
using LumiqServerApi::Common::PropertyValue;
using Results::PropertyDescPair;

// Tv describes a code PropTv lacks (0x01) and all bits set; ContinuousAfMode is a hidden property the
// camera serves without enabling.
constexpr const char* kScenario = R"({"models": {"A": {"properties": {
        "0x406": {"value": "0x60", "desc": ["0x60", "0x01", "0xFFFFFFFF"]},
        "0x405": {"value": "0x00", "desc": []},
        "0x444": {"value": 1, "desc": [1, 2]},
        "0x50E": {"value": 1},
        "0x01000433": {"value": 1},
        "0x2": {"text": "  SIM Camera A  "}}}},
      "cameras": [{"model": "A", "body_id": "SIM000000001"}]})";

class CanonPropertyOperationSimTest : public ::testing::Test {
  protected:
    // The rig must be started before a camera can be fetched from it, and the id is taken last
    // because it is read from that camera.
    void SetUp() override {
        rig_.Start(kScenario, {"SIM000000001"});
        camera_ = rig_.Camera();
        cameraId_ = State::CameraListItemExtensions::GetId(*camera_);
    }

    // Uses EXPECT rather than ASSERT because a fatal gtest check cannot be used in a function that
    // returns a value. After a failed read the test therefore goes on and compares whatever data
    // the result holds.
    PropertyValue Get(const PropertyIdType& id) {
        const auto result = operation_.GetPropertyAsync(camera_, id, rig_.Token());
        EXPECT_TRUE(result.IsSuccess()) << result.Message();
        return result.ResultData();
    }
    // Filtered to the source context of the operation under test, so an empty list means that this
    // operation logged no debug line, whatever other components wrote.
    std::vector<std::string> Debug() {
        return rig_.Messages(CanonPropertyOperation::kSourceContext, LogLevel::Debug);
    }

    // The declaration order matters: internal_ is built from the rig's queue and loggers, and
    // operation_ from internal_. All three exist before SetUp starts the simulator.
    SimCameraRig rig_;
    std::shared_ptr<CanonInternalPropertyOperation> internal_ =
        std::make_shared<CanonInternalPropertyOperation>(rig_.harness.queue, rig_.Loggers());
    CanonPropertyOperation operation_{internal_, rig_.Loggers()};
    std::shared_ptr<State::CameraListItem> camera_;
    std::string cameraId_;
};

TEST_F(CanonPropertyOperationSimTest, LabelledReadKeepsTheCodeAndAddsTheLabel) {
    const auto result = operation_.GetPropertyAsync(camera_, PropertyIdType::Settable::Tv(), rig_.Token());
    ASSERT_TRUE(result.IsSuccess());
    // The scenario's 0x60 is 96 in decimal. The number stays next to its label "30", and both
    // flags are set because both forms of the value are present.
    EXPECT_EQ(result.ResultData(), PropertyValue(PropertyValue::Fields{96, "30", true, true}));
    EXPECT_EQ(result.Message(),
              "GetPropertyDataInternalAsync(Tv) on camera " + cameraId_ + " dataType:UInt32 dataSize:4 OK");
    EXPECT_EQ(Debug(),
              (std::vector<std::string>{"Property Tv on camera " + cameraId_ + " has value: 96 (30)"}));
}

TEST_F(CanonPropertyOperationSimTest, CodeWithoutLabelStaysANumber) {
    // Code 1 has no entry in the Tv labels, so the read has to return exactly what was written:
    // number set, no text, no text flag. The debug line that reports a labelled value must be
    // missing as well.
    PropertyValue code = PropertyValue(PropertyValue::Fields{1, std::nullopt, true, std::nullopt});
    ASSERT_TRUE(
        operation_.SetPropertyAsync(camera_, PropertyIdType::Settable::Tv(), code, rig_.Token()).IsSuccess());
    EXPECT_EQ(Get(PropertyIdType::Settable::Tv()), code);
    EXPECT_TRUE(Debug().empty());
}

TEST_F(CanonPropertyOperationSimTest, EmptyLabelIsStillALabel) {
    // Code 0 counts as a labelled value here, so the text flag is expected to be set, unlike for
    // Tv code 1, where both text and flag stay unset.
    EXPECT_EQ(Get(PropertyIdType::Settable::Av()), PropertyValue(PropertyValue::Fields{0, "", true, true}));
}

TEST_F(CanonPropertyOperationSimTest, LiveViewAndContinuousAfModesAreReadWithoutLabels) {
    EXPECT_EQ(Get(PropertyIdType::Settable::EvfAfMode()),
              PropertyValue(PropertyValue::Fields{1, std::nullopt, true, std::nullopt}));
    EXPECT_EQ(Get(PropertyIdType::Settable::ContinuousAfMode()),
              PropertyValue(PropertyValue::Fields{1, std::nullopt, true, std::nullopt}));
    EXPECT_TRUE(Debug().empty());
}

TEST_F(CanonPropertyOperationSimTest, TextPropertyComesBackAsText) {
    // The scenario pads the name with two spaces on each side, and the expected text has none. The
    // number is left at 0 with its flag false, so 0 here does not mean a value that was read.
    EXPECT_EQ(Get(PropertyIdType::GetOnlyString::ProductName()),
              PropertyValue(PropertyValue::Fields{0, "SIM Camera A", false, true}));
    EXPECT_TRUE(Debug().empty());
}

TEST_F(CanonPropertyOperationSimTest, SetPassesTheInternalRefusalOn) {
    // The number 0x68 is filled in but its flag is false. The flag decides: the write is refused
    // although a number is there.
    const PropertyValue unflagged(PropertyValue::Fields{0x68, std::nullopt, false, std::nullopt});
    const auto result =
        operation_.SetPropertyAsync(camera_, PropertyIdType::Settable::IsoSpeed(), unflagged, rig_.Token());
    EXPECT_FALSE(result.IsSuccess());
    // Both the error code and the full message must survive the way up, including the internal
    // method's name at the front of the text.
    EXPECT_EQ(result.EdsError(), EDS_ERR_INVALID_PARAMETER);
    EXPECT_EQ(result.Message(), "SetPropertyDataInternalAsync(IsoSpeed) on camera " + cameraId_ +
                                    " dataType:UInt32 dataSize:4 no IsValueIntSet for IsoSpeed on camera " +
                                    cameraId_);
}

TEST_F(CanonPropertyOperationSimTest, DescriptionLabelsEachCodeInOrder) {
    const auto result =
        operation_.GetPropertyDescAsync(camera_, PropertyIdType::Settable::Tv(), rig_.Token());
    ASSERT_TRUE(result.IsSuccess());
    EXPECT_EQ(result.Message(), "EdsGetPropertyDesc for Tv on camera " + cameraId_ + " OK");
    // Order follows the scenario's list. Code 0x01, which a plain read leaves without a label,
    // becomes "ERR_UNKNOWN" here. 0xFFFFFFFF is -1 as a signed 32-bit number, and widened to 64
    // bits it becomes 18446744073709551615, or 2^64 - 1.
    EXPECT_EQ(result.ResultData(),
              (std::vector<PropertyDescPair>{
                  {0x60, "30"}, {0x01, "ERR_UNKNOWN"}, {18446744073709551615u, "unknown value"}}));
}

TEST_F(CanonPropertyOperationSimTest, DescriptionWithoutTableNamesTheNumbers) {
    const auto result =
        operation_.GetPropertyDescAsync(camera_, PropertyIdType::Settable::PowerZoomSpeed(), rig_.Token());
    ASSERT_TRUE(result.IsSuccess());
    // With no label table for the property, each number doubles as its own text, so the scenario's
    // [1, 2] gives "1" and "2".
    EXPECT_EQ(result.ResultData(), (std::vector<PropertyDescPair>{{1, "1"}, {2, "2"}}));
}

TEST_F(CanonPropertyOperationSimTest, RefusedDescriptionNamesBothNamesOfTheProperty) {
    EXPECT_THROW(
        {
            try {
                operation_.GetPropertyDescAsync(camera_, PropertyIdType::GetOnly::AeMode(), rig_.Token());
            } catch (const ArgumentOutOfRangeException& e) {
                EXPECT_STREQ(e.what(), "Unsupported property for GetPropertyDescAsync: (AeMode, AEMode)");
                // Thrown again so that EXPECT_THROW still sees the exception. The inner catch
                // exists just to compare the text, which gives the property's two names: "AeMode"
                // and "AEMode".
                throw;
            }
        },
        ArgumentOutOfRangeException);
}

// The parameter is a pointer to the property id that the accessor returns by reference, so no id
// is copied into the parameter list.
class CanonPropertyOperationRefusedDescTest : public CanonPropertyOperationSimTest,
                                              public ::testing::WithParamInterface<const PropertyIdType*> {};

TEST_P(CanonPropertyOperationRefusedDescTest, IsRefusedBeforeAnySdkCall) {
    const PropertyIdType& id = *GetParam();
    try {
        operation_.GetPropertyDescAsync(camera_, id, rig_.Token());
        // Not fatal, so the checks on SDK calls below still run when no exception came.
        ADD_FAILURE() << "no refusal";
    } catch (const ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.ParamName(), "property");
        EXPECT_EQ(std::string(e.what()), "Unsupported property for GetPropertyDescAsync: (" + id.Name() +
                                             ", " + id.JsonName() + ")");
    }
    // Both lists must be empty: neither the description nor the size of the property may have been
    // requested before the refusal.
    EXPECT_TRUE(rig_.Calls("EdsGetPropertyDesc").empty());
    EXPECT_TRUE(rig_.Calls("EdsGetPropertySize").empty());
}

// Covers numeric and text properties that can be read but not set. The property name becomes the
// suffix of the test name, so it must be unique within this list.
INSTANTIATE_TEST_SUITE_P(GetOnly, CanonPropertyOperationRefusedDescTest,
                         ::testing::Values(&PropertyIdType::GetOnly::AeMode(),
                                           &PropertyIdType::GetOnly::Record(),
                                           &PropertyIdType::GetOnly::BatteryLevel(),
                                           &PropertyIdType::GetOnlyString::FirmwareVersion(),
                                           &PropertyIdType::GetOnlyString::LensName(),
                                           &PropertyIdType::GetOnlyString::ProductName()),
                         [](const auto& info) { return info.param->Name(); });

}  // namespace
}  // namespace Lumiqhost::Canon::Operations::Impl
