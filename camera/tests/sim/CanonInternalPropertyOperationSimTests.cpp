/*
 * Exercises the property operation against a simulated camera, where each property in a JSON
 * scenario stands for one data type, size or SDK failure. The fixture starts the rig with that
 * scenario before each test, and its read and write helpers go through the operation under the
 * property name "Custom". A read or write first learns the property's type and size, then does its
 * data step, and the result message records those steps. Tests therefore compare whole messages
 * and log lines, and use the recorded SDK calls to show whether a write reached the camera.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "camera/Canon/Operations/Impl/CanonInternalPropertyOperation.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "camera/testing/SimCameraRig.hpp"
#include "edsdk/EDSDK.h"

namespace Lumiqhost::Canon::Operations::Impl {
namespace {

using Canon::Testing::SimCameraRig;
using Lumiq::Log::LogLevel;
using LumiqServerApi::Common::PropertyValue;

// These ids must match the hexadecimal keys in the JSON of Scenario(); an id changed in one place
// has to change in the other.
constexpr std::uint32_t kUInt32Property = 0x1001;
constexpr std::uint32_t kInt32Property = 0x1002;
constexpr std::uint32_t kTextProperty = 0x1003;
constexpr std::uint32_t kBoolProperty = 0x1004;
constexpr std::uint32_t kRationalProperty = 0x1005;
constexpr std::uint32_t kWideIntegerProperty = 0x1006;
constexpr std::uint32_t kFullBufferTextProperty = 0x1007;
constexpr std::uint32_t kBusySizeProperty = 0x1008;
constexpr std::uint32_t kPaddedTextProperty = 0x1009;
constexpr std::uint32_t kBusyIntegerProperty = 0x100A;
constexpr std::uint32_t kBusyTextProperty = 0x100B;

// As long as EDS_MAX_NAME (256), so the text alone fills a name buffer and leaves no room for a
// terminating zero.
const std::string kFullBufferText(256, 'a');

// The literal is split in two so that the 256-character text can be spliced into the JSON. A
// property with "size_error" already fails when its size is asked for, while those with
// "data_error", "set_error" or "desc_error" still report type and size and fail at the later step.
// An explicit "size" overrides what the type would suggest, as with the UInt32 of 8 bytes.
std::string Scenario() {
    return R"({"models": {"A": {"properties": {
        "0x1001": {"type": "UInt32", "value": 0, "access": 2},
        "0x1002": {"type": "Int32", "value": 0, "access": 2},
        "0x1003": {"type": "String", "text": "", "access": 2},
        "0x1004": {"type": "Bool", "value": 1, "size": 4, "access": 2},
        "0x1005": {"type": "Rational", "size": 8, "access": 2},
        "0x1006": {"type": "UInt32", "size": 8, "value": 7, "access": 2},
        "0x1007": {"type": "String", "text": ")" +
           kFullBufferText + R"(", "access": 0},
        "0x1008": {"type": "UInt32", "size_error": "EDS_ERR_DEVICE_BUSY", "access": 2},
        "0x1009": {"type": "String", "text": " \t SIM Camera A \r\n", "access": 0},
        "0x100A": {"type": "UInt32", "access": 2, "data_error": "EDS_ERR_DEVICE_BUSY",
                   "set_error": "EDS_ERR_DEVICE_BUSY", "desc_error": "EDS_ERR_DEVICE_BUSY"},
        "0x100B": {"type": "String", "access": 2, "data_error": "EDS_ERR_DEVICE_BUSY",
                   "set_error": "EDS_ERR_DEVICE_BUSY"}}}},
      "cameras": [{"model": "A", "body_id": "SIM000000001"}]})";
}

// The flag is separate from the value so that tests can build contradictory inputs: a value
// without a flag, a value with a false flag, or a flag without a value. Both text fields stay
// absent, which is also what an integer read is expected to return.
PropertyValue IntValue(std::optional<std::int64_t> value, std::optional<bool> isSet = true) {
    return PropertyValue(PropertyValue::Fields{value, std::nullopt, isSet, std::nullopt});
}

// Leaves the integer value and its flag absent, and sets the text together with its own flag.
PropertyValue TextValue(std::string text) {
    return PropertyValue(PropertyValue::Fields{std::nullopt, std::move(text), std::nullopt, true});
}

class CanonInternalPropertyOperationSimTest : public ::testing::Test {
  protected:
    // The order matters: the rig has a camera to hand out only once it has started with the body
    // id listed in the scenario, and the id used in the expected messages is taken from that
    // camera.
    void SetUp() override {
        rig_.Start(Scenario(), {"SIM000000001"});
        camera_ = rig_.Camera();
        cameraId_ = State::CameraListItemExtensions::GetId(*camera_);
    }

    // The name "Custom" is only a label that returns in messages and log lines; the numeric id
    // selects the property.
    CanonOperationResult<PropertyValue> Read(std::uint32_t id) {
        return operation_.GetPropertyDataInternalAsync(camera_, id, "Custom", rig_.Token());
    }
    CanonOperationResult<> Write(std::uint32_t id, const PropertyValue& value) {
        return operation_.SetPropertyDataInternalAsync(camera_, id, "Custom", value, rig_.Token());
    }
    // Builds the common beginning of the write messages. The size is the one the camera reported
    // before the write, not the length of the new value: writing 300 characters to a text property
    // that is still empty gives dataSize:1.
    std::string SetTrace(const std::string& type, int size) const {
        return "SetPropertyDataInternalAsync(Custom) on camera " + cameraId_ + " dataType:" + type +
               " dataSize:" + std::to_string(size);
    }
    // Filters by the operation's source context, so that lines logged by the rest of the rig don't
    // disturb the exact comparisons.
    std::vector<std::string> Logged(LogLevel level) {
        return rig_.Messages(CanonInternalPropertyOperation::kSourceContext, level);
    }

    // Must stay declared before operation_, whose initializer takes the queue and the loggers from
    // it. Members are destroyed in reverse order, so the operation also goes away before the rig.
    SimCameraRig rig_;
    CanonInternalPropertyOperation operation_{rig_.harness.queue, rig_.Loggers()};
    std::shared_ptr<State::CameraListItem> camera_;
    std::string cameraId_;
};

TEST_F(CanonInternalPropertyOperationSimTest, SizeAndIntegerReadTraceTheirSteps) {
    const auto size =
        operation_.GetPropertySizeInternalAsync(camera_, kUInt32Property, "Custom", rig_.Token());
    ASSERT_TRUE(size.IsSuccess());
    EXPECT_EQ(size.Message(),
              "EdsGetPropertySize for Custom on camera " + cameraId_ + " dataSize:4 dataType:UInt32");
    EXPECT_EQ(size.ResultData().DataType, EDSDKLib::EdsDataType::UInt32);

    const auto read = Read(kUInt32Property);
    ASSERT_TRUE(read.IsSuccess());
    EXPECT_EQ(read.Message(), "GetPropertyDataInternalAsync(Custom) on camera " + cameraId_ +
                                  " dataType:UInt32 dataSize:4 OK");
    // The expected value has integer 0 with its flag set and no text fields at all, whereas a text
    // read fills in the integer fields too.
    EXPECT_EQ(read.ResultData(), IntValue(0));
}

TEST_F(CanonInternalPropertyOperationSimTest, UInt32AboveItsRangeIsRefusedWithoutAWrite) {
    // 4294967296 is 2^32, one more than a UInt32 can hold. The value type is a signed 64-bit
    // integer, so it arrives intact and the operation has to do the range check itself.
    const auto result = Write(kUInt32Property, IntValue(4294967296));
    EXPECT_FALSE(result.IsSuccess());
    EXPECT_EQ(result.EdsError(), EDS_ERR_INVALID_PARAMETER);
    EXPECT_EQ(result.Message(), SetTrace("UInt32", 4) +
                                    " ValueInt 4294967296 > uint.MaxValue 4294967295 for Custom "
                                    "on camera " +
                                    cameraId_);
    // The size call has already been made by now, as the dataSize in the message shows; the
    // refusal has to come before the set call.
    EXPECT_TRUE(rig_.Calls("EdsSetPropertyData").empty());
}

// The unsigned check has an upper bound but no lower one: -1 is accepted and becomes 2^32 - 1 =
// 4294967295, both in the trace and when read back.
TEST_F(CanonInternalPropertyOperationSimTest, NegativeUInt32WritesItsTwosComplement) {
    const auto result = Write(kUInt32Property, IntValue(-1));
    ASSERT_TRUE(result.IsSuccess()) << result.Message();
    EXPECT_EQ(result.Message(), SetTrace("UInt32", 4) + " EdsSetPropertyData value:4294967295 OK");
    EXPECT_EQ(Read(kUInt32Property).ResultData().ValueInt(), 4294967295);
}

TEST_F(CanonInternalPropertyOperationSimTest, Int32IsRangeCheckedAndReadBackUnsigned) {
    // 2147483648 is 2^31, one above the largest Int32 value, 2147483647.
    const auto refused = Write(kInt32Property, IntValue(2147483648));
    EXPECT_EQ(refused.EdsError(), EDS_ERR_INVALID_PARAMETER);
    EXPECT_EQ(refused.Message(), SetTrace("Int32", 4) +
                                     " ValueInt 2147483648 is out of range for Int32 for Custom on camera " +
                                     cameraId_);
    EXPECT_TRUE(rig_.Calls("EdsSetPropertyData").empty());

    ASSERT_TRUE(Write(kInt32Property, IntValue(-2147483648)).IsSuccess());
    // The four bytes written for -2147483648 are 0x80000000, and the read takes them as unsigned,
    // giving 2147483648. A negative Int32 thus doesn't read back as the number that was written.
    EXPECT_EQ(Read(kInt32Property).ResultData().ValueInt(), 2147483648);
}

TEST_F(CanonInternalPropertyOperationSimTest, IntegerWritesNeedTheFlagAndTheValue) {
    // An absent flag and a false flag must be treated alike, even though the value 5 is present;
    // the second write is compared with the message of the first.
    const auto absentFlag = Write(kUInt32Property, IntValue(5, std::nullopt));
    EXPECT_EQ(absentFlag.EdsError(), EDS_ERR_INVALID_PARAMETER);
    EXPECT_EQ(absentFlag.Message(),
              SetTrace("UInt32", 4) + " no IsValueIntSet for Custom on camera " + cameraId_);
    const auto falseFlag = Write(kUInt32Property, IntValue(5, false));
    EXPECT_EQ(falseFlag.Message(), absentFlag.Message());
    // With the flag set but no value there is a different message, so a caller can tell the two
    // mistakes apart.
    const auto noValue = Write(kUInt32Property, IntValue(std::nullopt, true));
    EXPECT_EQ(noValue.EdsError(), EDS_ERR_INVALID_PARAMETER);
    EXPECT_EQ(noValue.Message(),
              SetTrace("UInt32", 4) + " ValueInt is not set for Custom on camera " + cameraId_);
    EXPECT_TRUE(rig_.Calls("EdsSetPropertyData").empty());
    // The lines are compared in order, one for each of the three refused writes; the first two are
    // identical because absent and false count as the same case.
    EXPECT_EQ(Logged(LogLevel::Error),
              (std::vector<std::string>{"No value to set for property Custom on camera " + cameraId_,
                                        "No value to set for property Custom on camera " + cameraId_,
                                        "ValueInt is not set for property Custom on camera " + cameraId_}));
}

// The limit of 256 includes a place for a terminating zero, so 255 of the 300 characters are
// written. The trace still shows all 300, so the message alone doesn't tell what the camera now
// holds; the read at the end does.
TEST_F(CanonInternalPropertyOperationSimTest, LongTextWritesItsFirst255BytesAndTracesItWhole) {
    const std::string text(300, 'x');
    const auto result = Write(kTextProperty, TextValue(text));
    ASSERT_TRUE(result.IsSuccess()) << result.Message();
    EXPECT_EQ(result.Message(), SetTrace("String", 1) +
                                    " WARN ValueStr length 300 >= EDS_MAX_NAME 256 -> truncating"
                                    " EdsSetPropertyData (string) value:'" +
                                    text + "' OK");
    EXPECT_EQ(Logged(LogLevel::Warning), (std::vector<std::string>{"Camera: " + cameraId_ +
                                                                   " Property: Custom ValueStr length 300 >= "
                                                                   "EDS_MAX_NAME 256"}));
    EXPECT_EQ(Read(kTextProperty).ResultData().ValueStr(), std::string(255, 'x'));
}

TEST_F(CanonInternalPropertyOperationSimTest, TextIsWrittenAsAsciiWithoutATerminatingZero) {
    // The accented letter takes two bytes in UTF-8 and the symbol four, yet each becomes a single
    // question mark: replacement goes by character, not by byte.
    ASSERT_TRUE(Write(kTextProperty, TextValue("Caf\xC3\xA9 \xF0\x9F\x93\xB7!")).IsSuccess());
    EXPECT_EQ(Read(kTextProperty).ResultData().ValueStr(), "Caf? ?!");
    const auto calls = rig_.Calls("EdsSetPropertyData");
    ASSERT_EQ(calls.size(), 1u);
    // "Caf? ?!" has 7 characters, and the size passed to the SDK is exactly 7; a terminating zero
    // would have made it 8.
    EXPECT_NE(calls[0].find("\"size\":7"), std::string::npos) << calls[0];
}

TEST_F(CanonInternalPropertyOperationSimTest, EmbeddedZeroIsWrittenAsItStands) {
    // The length 5 is given explicitly because a string built from the bare literal would end at
    // the embedded zero and hold only "ab".
    ASSERT_TRUE(Write(kTextProperty, TextValue(std::string("ab\0cd", 5))).IsSuccess());
    const auto calls = rig_.Calls("EdsSetPropertyData");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find("\"size\":5"), std::string::npos) << calls[0];
    // The camera keeps the text up to its first zero.
    EXPECT_EQ(Read(kTextProperty).ResultData().ValueStr(), "ab");
}

// The name serves twice: as the data type expected in the messages and as the suffix of the
// generated test name.
struct UnsupportedCase {
    std::string name;
    std::uint32_t property;
};

class CanonInternalPropertyOperationUnsupportedTest : public CanonInternalPropertyOperationSimTest,
                                                      public ::testing::WithParamInterface<UnsupportedCase> {
};

// The type is known only after the size read, so that call may happen, but neither data call may
// follow. The write passes a complete integer value, so its refusal can't be put down to a missing
// value or flag.
TEST_P(CanonInternalPropertyOperationUnsupportedTest, IsRefusedOnReadAndWriteWithoutDataAccess) {
    const std::string type = GetParam().name;
    const auto read = Read(GetParam().property);
    EXPECT_FALSE(read.IsSuccess());
    EXPECT_EQ(read.EdsError(), 7u);
    EXPECT_FALSE(read.HasResultData());
    EXPECT_NE(read.Message().find(" unsupported data type: " + type), std::string::npos) << read.Message();
    const auto write = Write(GetParam().property, IntValue(1));
    EXPECT_EQ(write.EdsError(), 7u);
    EXPECT_TRUE(write.Message().ends_with(" unsupported data type: " + type)) << write.Message();
    EXPECT_TRUE(rig_.Calls("EdsGetPropertyData").empty());
    EXPECT_TRUE(rig_.Calls("EdsSetPropertyData").empty());
    const std::string prefix =
        "Camera: " + cameraId_ + " Property: Custom has unsupported data type: " + type;
    // One line for the read and one for the write, in that order, differing only in whether Get or
    // Set is named.
    EXPECT_EQ(Logged(LogLevel::Error), (std::vector<std::string>{prefix + ". Implement Get for this type.",
                                                                 prefix + ". Implement Set for this type."}));
}

INSTANTIATE_TEST_SUITE_P(Types, CanonInternalPropertyOperationUnsupportedTest,
                         ::testing::Values(UnsupportedCase{"Bool", kBoolProperty},
                                           UnsupportedCase{"Rational", kRationalProperty}),
                         [](const auto& info) { return info.param.name; });

// A write depends on the size read for the type and size. When that fails, its error becomes the
// result of the whole write, and the message is that of the size step, without the usual beginning
// from SetTrace.
TEST_F(CanonInternalPropertyOperationSimTest, FailedSizeReadEndsAWriteBeforeItsDataStep) {
    const auto result = Write(kBusySizeProperty, IntValue(1));
    EXPECT_FALSE(result.IsSuccess());
    EXPECT_EQ(result.EdsError(), EDS_ERR_DEVICE_BUSY);
    EXPECT_EQ(result.Message(),
              "Camera: " + cameraId_ + " EdsGetPropertySize($Custom) Error: EDS_ERR_DEVICE_BUSY");
    EXPECT_TRUE(rig_.Calls("EdsSetPropertyData").empty());
    EXPECT_EQ(Logged(LogLevel::Error),
              (std::vector<std::string>{"Failed to get property size for Custom on camera " + cameraId_ +
                                        ". Error: EDS_ERR_DEVICE_BUSY"}));
}

// Runs the five failing calls one after another against properties that report type and size
// normally, so the failure arises in the data or description step. The text variants carry
// "(string)" in both message and log line.
TEST_F(CanonInternalPropertyOperationSimTest, SdkFailureOfEachDataStepIsTracedAndLoggedOnce) {
    const std::string read = "GetPropertyDataInternalAsync(Custom) on camera " + cameraId_;
    const std::string busy = " failed with Error: EDS_ERR_DEVICE_BUSY";
    const std::string onCamera = " on camera " + cameraId_ + ". Error: EDS_ERR_DEVICE_BUSY";
    const auto readInteger = Read(kBusyIntegerProperty);
    EXPECT_EQ(readInteger.Message(), read + " dataType:UInt32 dataSize:4 EdsGetPropertyData(Custom)" + busy);
    const auto readText = Read(kBusyTextProperty);
    EXPECT_EQ(readText.Message(),
              read + " dataType:String dataSize:1 EdsGetPropertyData(Custom) (string)" + busy);
    const auto writeInteger = Write(kBusyIntegerProperty, IntValue(1));
    EXPECT_EQ(writeInteger.Message(), SetTrace("UInt32", 4) + " EdsSetPropertyData(Custom)" + busy);
    const auto writeText = Write(kBusyTextProperty, TextValue("x"));
    EXPECT_EQ(writeText.Message(), SetTrace("String", 1) + " EdsSetPropertyData(Custom) (string)" + busy);
    const auto describe =
        operation_.GetPropertyDescInternalAsync(camera_, kBusyIntegerProperty, "Custom", rig_.Token());
    EXPECT_EQ(describe.Message(), "EdsGetPropertyDesc for Custom on camera " + cameraId_ + busy);
    // Results with different payloads are gathered through pointers to their common base, which is
    // enough to check success and error code.
    for (const auto* result : std::initializer_list<const CanonOperationResult<>*>{
             &readInteger, &readText, &writeInteger, &writeText, &describe}) {
        EXPECT_FALSE(result->IsSuccess());
        EXPECT_EQ(result->EdsError(), EDS_ERR_DEVICE_BUSY);
    }
    // Five failures must give exactly five lines in the order of the calls; a step that logged
    // twice, or a caller that logged the same failure again, would break the comparison.
    EXPECT_EQ(
        Logged(LogLevel::Error),
        (std::vector<std::string>{
            "Failed to get property Custom" + onCamera, "Failed to get property Custom (string)" + onCamera,
            "Failed to set property Custom" + onCamera, "Failed to set property Custom (string)" + onCamera,
            "Failed to get property description for Custom" + onCamera}));
}

// Spaces, tab, carriage return and line feed are removed at both ends, while the spaces inside
// "SIM Camera A" stay. The integer fields come back as 0 with a false flag rather than absent.
TEST_F(CanonInternalPropertyOperationSimTest, TextIsReadTrimmed) {
    const auto read = Read(kPaddedTextProperty);
    ASSERT_TRUE(read.IsSuccess());
    EXPECT_EQ(read.ResultData(), PropertyValue(PropertyValue::Fields{0, "SIM Camera A", false, true}));
}

// The 256 characters occupy the whole buffer, so no zero marks the end and the read must stop at
// the buffer's limit. The reported size is 257 because it counts the terminating zero, and that is
// what triggers the warning. The text is still returned in full.
TEST_F(CanonInternalPropertyOperationSimTest, FullBufferTextWithoutZeroIsReadToTheBufferEnd) {
    const auto read = Read(kFullBufferTextProperty);
    ASSERT_TRUE(read.IsSuccess()) << read.Message();
    EXPECT_EQ(read.ResultData().ValueStr(), kFullBufferText);
    EXPECT_EQ(read.Message(), "GetPropertyDataInternalAsync(Custom) on camera " + cameraId_ +
                                  " dataType:String dataSize:257 WARN dataSize 257 >= EDS_MAX_NAME 256 OK");
    // The trace says WARN, but the log line has level Error, and the read succeeds all the same.
    EXPECT_EQ(Logged(LogLevel::Error),
              (std::vector<std::string>{"Camera: " + cameraId_ +
                                        " Property: Custom dataSize 257 >= EDS_MAX_NAME 256"}));
}

// The camera reports 8 bytes for a UInt32, but only sizeof(uint) = 4 are used in either direction.
// Both calls succeed and note the mismatch in their message.
TEST_F(CanonInternalPropertyOperationSimTest, WideIntegerIsReadAndWrittenAsFourBytes) {
    const auto read = Read(kWideIntegerProperty);
    ASSERT_TRUE(read.IsSuccess()) << read.Message();
    EXPECT_EQ(read.ResultData().ValueInt(), 7);
    EXPECT_EQ(read.Message(), "GetPropertyDataInternalAsync(Custom) on camera " + cameraId_ +
                                  " dataType:UInt32 dataSize:8 WARN dataSize 8 > sizeof(uint) 4 OK");
    EXPECT_EQ(
        Logged(LogLevel::Error),
        (std::vector<std::string>{"Camera: " + cameraId_ + " Property: Custom dataSize 8 > sizeof(uint) 4"}));

    const auto write = Write(kWideIntegerProperty, IntValue(9));
    ASSERT_TRUE(write.IsSuccess()) << write.Message();
    EXPECT_EQ(write.Message(), SetTrace("UInt32", 8) +
                                   " WARN dataSize 8 > sizeof(uint) 4 -> clamping"
                                   " EdsSetPropertyData value:9 OK");
    // The same mismatch is logged as a Warning on a write but as an Error on a read, so the two
    // levels are checked separately.
    EXPECT_EQ(
        Logged(LogLevel::Warning),
        (std::vector<std::string>{"Camera: " + cameraId_ + " Property: Custom dataSize 8 > sizeof(uint) 4"}));
    EXPECT_EQ(Read(kWideIntegerProperty).ResultData().ValueInt(), 9);
}

}  // namespace
}  // namespace Lumiqhost::Canon::Operations::Impl
