#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "protocol/common/Camera.hpp"
#include "protocol/common/CameraInfo.hpp"
#include "protocol/json/ICameraJsonConverter.hpp"
#include "protocol/json/IReadonlyCameraInfoJsonConverter.hpp"
#include "protocol/json/LumiqJsonContext.hpp"
#include "protocol/tests/CodecTestSupport.hpp"

namespace LumiqServerApi {
namespace {

using Abstraction::ICamera;
using Abstraction::IReadonlyCameraInfo;
using Abstraction::Enum::CameraStateType;
using Abstraction::Enum::NextImageStateType;
using Common::Camera;
using Common::CameraInfo;
using Json::LumiqJsonContext;
using Lumiq::Json::JsonReadException;

using CameraRef = std::shared_ptr<const ICamera>;
using InfoRef = std::shared_ptr<const IReadonlyCameraInfo>;
using InfoList = std::vector<InfoRef>;

constexpr std::int64_t kListTime = 1734780000123;

std::string ReadError(auto read) {
    try {
        read();
    } catch (const JsonReadException& e) {
        return e.what();
    }
    return "no error";
}

CameraInfo Described(CameraRef camera) {
    return CameraInfo({std::move(camera), "", "Canon EOS R5", "usb:001,004", CameraStateType::Opened, 0x20u,
                       "shot.jpg", "/tmp/out", NextImageStateType::WaitForDownload});
}

TEST(CameraCodecTest, GoldenBytesOfCamera) {
    EXPECT_EQ(Codec().Write<CameraRef>(std::make_shared<Camera>(Camera::Fields{0, false, kListTime})),
              R"({"CameraId":0,"Invalidated":false,"ServiceId":1734780000123})");
    EXPECT_EQ(Codec().Write<CameraRef>(std::make_shared<Camera>(Camera::Fields{4294967295u, true, -1})),
              R"({"CameraId":4294967295,"Invalidated":true,"ServiceId":-1})");
    EXPECT_EQ(Codec().Write<CameraRef>(nullptr), "null");
}

struct CameraReadCase {
    const char* json;
    std::uint32_t cameraId;
    bool invalidated;
    std::int64_t serviceId;
};

TEST(CameraCodecTest, ReadsCamerasInAnyKeyCase) {
    const CameraReadCase cases[] = {
        {R"({"CameraId":1,"ServiceId":1734780000123})", 1, false, kListTime},
        {R"({"cameraid":1,"serviceid":1734780000123})", 1, false, kListTime},
        {R"({"CAMERAID":1,"SERVICEID":1734780000123,"INVALIDATED":true})", 1, true, kListTime},
        {R"({"CameraId":4294967295,"ServiceId":-9223372036854775808,"Other":"x"})", 4294967295u, false,
         INT64_MIN},
    };
    for (const CameraReadCase& c : cases) {
        CameraRef camera = Codec().Read<CameraRef>(c.json);
        ASSERT_TRUE(camera) << c.json;
        EXPECT_NE(dynamic_cast<const Camera*>(camera.get()), nullptr);
        EXPECT_EQ(camera->CameraId(), c.cameraId) << c.json;
        EXPECT_EQ(camera->Invalidated(), c.invalidated) << c.json;
        EXPECT_EQ(camera->ServiceId(), c.serviceId) << c.json;
    }
    EXPECT_EQ(Codec().Read<CameraRef>("null"), nullptr);
}

TEST(CameraCodecTest, RefusesIncompleteOrOutOfRangeCameras) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"CameraId":1})",
         "JSON deserialization for type 'LumiqServerApi.Common.Camera' was missing required properties "
         "including: "
         "'ServiceId'."},
        {R"({"Invalidated":true})",
         "JSON deserialization for type 'LumiqServerApi.Common.Camera' was missing required properties "
         "including: "
         "'CameraId', 'ServiceId'."},
        {R"({"CameraId":-1,"ServiceId":1})",
         "The JSON value could not be converted to UInt32. Path: $.CameraId | LineNumber: 0 | "
         "BytePositionInLine: "
         "12."},
        {R"({"CameraId":4294967296,"ServiceId":1})",
         "The JSON value could not be converted to UInt32. Path: $.CameraId | LineNumber: 0 | "
         "BytePositionInLine: "
         "12."},
        {R"({"CameraId":1,"ServiceId":9223372036854775808})",
         "The JSON value could not be converted to Int64. Path: $.ServiceId | LineNumber: 0 | "
         "BytePositionInLine: "
         "26."},
        {R"({"CameraId":1,"ServiceId":1,"Invalidated":null})",
         "The JSON value could not be converted to Boolean. Path: $.Invalidated | LineNumber: 0 | "
         "BytePositionInLine: 42."},
        {"[1]",
         "The JSON value could not be converted to LumiqServerApi.Common.Camera. Path: $ | LineNumber: 0 | "
         "BytePositionInLine: 0."},
    };
    for (const auto& [json, message] : cases) {
        EXPECT_EQ(ReadError([&json = json] { Codec().Read<CameraRef>(json); }), message) << json;
    }
}

TEST(CameraCodecTest, GoldenBytesOfCameraInfo) {
    CameraInfo info = Described(std::make_shared<Camera>(Camera::Fields{2, false, kListTime}));
    EXPECT_EQ(
        Codec().Write<InfoRef>(std::make_shared<CameraInfo>(info)),
        R"({"Camera":{"CameraId":2,"Invalidated":false,"ServiceId":1734780000123},)"
        R"("CameraBodyIdentification":"","CameraDescription":"Canon EOS R5","CameraPort":"usb:001,004",)"
        R"("CameraState":"Opened","DeviceType":32,"NextImageFile":"shot.jpg","NextImagePath":"/tmp/out",)"
        R"("NextImageState":"WaitForDownload"})");
    // A description of a camera not yet read or opened: empty texts, zero, "Empty".
    CameraInfo fresh({std::make_shared<Camera>(Camera::Fields{0, false, 1}), "", "", "",
                      CameraStateType::Empty, 0, "", "", NextImageStateType::Empty});
    EXPECT_EQ(
        Codec().Write<InfoRef>(std::make_shared<CameraInfo>(fresh)),
        R"({"Camera":{"CameraId":0,"Invalidated":false,"ServiceId":1},"CameraBodyIdentification":"",)"
        R"("CameraDescription":"","CameraPort":"","CameraState":"Empty","DeviceType":0,"NextImageFile":"",)"
        R"("NextImagePath":"","NextImageState":"Empty"})");
    EXPECT_EQ(Codec().Write<InfoRef>(nullptr), "null");
}

TEST(CameraCodecTest, CameraInfoReadsWithDefaultsAndRefusesMissingMembers) {
    const char* json =
        R"({"camera":{"cameraid":3,"serviceid":5},"CameraBodyIdentification":"B1","CameraDescription":"",)"
        R"("CameraPort":"p","CameraState":"Removed","DeviceType":4294967295,"NextImageFile":null,"NextImagePath":""})";
    InfoRef info = Codec().Read<InfoRef>(json);
    ASSERT_TRUE(info);
    const auto& fields = dynamic_cast<const CameraInfo&>(*info).AllFields();
    ASSERT_TRUE(fields.Camera);
    EXPECT_EQ(fields.Camera->CameraId(), 3u);
    EXPECT_EQ(fields.Camera->ServiceId(), 5);
    EXPECT_EQ(fields.CameraBodyIdentification, "B1");
    EXPECT_EQ(fields.CameraState, CameraStateType::Removed);
    EXPECT_EQ(fields.DeviceType, 4294967295u);
    EXPECT_EQ(fields.NextImageFile, std::nullopt);
    EXPECT_EQ(fields.NextImageState, NextImageStateType::Empty);

    const std::pair<const char*, const char*> refused[] = {
        {R"({})",
         "JSON deserialization for type 'LumiqServerApi.Common.CameraInfo' was missing required properties "
         "including: 'Camera', 'CameraBodyIdentification', 'CameraDescription', 'CameraPort'."},
        {R"({"Camera":null,"CameraBodyIdentification":"","CameraDescription":"","CameraState":0,"DeviceType":0,)"
         R"("NextImageFile":"","NextImagePath":""})",
         "JSON deserialization for type 'LumiqServerApi.Common.CameraInfo' was missing required properties "
         "including: 'CameraPort'."},
        {R"({"Camera":7})",
         "The JSON value could not be converted to LumiqServerApi.Common.Camera. Path: $.Camera | "
         "LineNumber: 0 | "
         "BytePositionInLine: 10."},
        {R"({"Camera":{"CameraId":1,"ServiceId":"2"}})",
         "The JSON value could not be converted to Int64. Path: $.Camera.ServiceId | LineNumber: 0 | "
         "BytePositionInLine: 36."},
        {R"({"CameraState":"removed"})",
         "The JSON value could not be converted to LumiqServerApi.Abstraction.Enum.CameraStateType. Path: "
         "$.CameraState | LineNumber: 0 | BytePositionInLine: 15."},
    };
    for (const auto& [text, message] : refused) {
        EXPECT_EQ(ReadError([&text = text] { Codec().Read<InfoRef>(text); }), message) << text;
    }
}

TEST(CameraCodecTest, DescriptionsAreRecordsComparedWithCameraIdentity) {
    auto camera = std::make_shared<Camera>(Camera::Fields{1, true, kListTime});
    CameraInfo a = Described(camera);
    CameraInfo b = Described(camera);
    CameraInfo separate = Described(std::make_shared<Camera>(Camera::Fields{1, true, kListTime}));
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == separate);
    EXPECT_FALSE(a == a.With([](auto& f) { f.CameraPort = std::nullopt; }));
    EXPECT_EQ(
        a.ToString(),
        "CameraInfo { Camera = LumiqServerApi.Common.Camera, CameraBodyIdentification = , CameraDescription "
        "= "
        "Canon EOS R5, CameraPort = usb:001,004, CameraState = Opened, DeviceType = 32, NextImageFile = "
        "shot.jpg, NextImagePath = /tmp/out, NextImageState = WaitForDownload }");
    CameraInfo moved = a;
    moved.SetCamera(nullptr);
    EXPECT_EQ(moved.Camera(), nullptr);
    EXPECT_TRUE(a.Camera() == camera);
}

TEST(CameraCodecTest, ListsKeepOrderAndConsolePrintsTheSameMembers) {
    EXPECT_EQ(Codec().Write(InfoList{}), "[]");
    EXPECT_EQ(Codec().Read<InfoList>("[]").size(), 0u);
    InfoList list = Codec().Read<InfoList>(
        R"([{"Camera":{"CameraId":0,"ServiceId":1},"CameraBodyIdentification":"","CameraDescription":"first",)"
        R"("CameraPort":"","CameraState":"Empty","DeviceType":0,"NextImageFile":"","NextImagePath":""},null,)"
        R"({"Camera":null,"CameraBodyIdentification":"","CameraDescription":"third","CameraPort":"",)"
        R"("CameraState":"Detected","DeviceType":0,"NextImageFile":"","NextImagePath":""}])");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->CameraDescription(), "first");
    EXPECT_EQ(list[1], nullptr);
    EXPECT_EQ(list[2]->CameraDescription(), "third");
    EXPECT_EQ(Codec().Write(list).substr(0, 60),
              R"([{"Camera":{"CameraId":0,"Invalidated":false,"ServiceId":1},)");

    InfoList one{
        std::make_shared<CameraInfo>(Described(std::make_shared<Camera>(Camera::Fields{0, false, 7})))};
    LumiqJsonContext console = LumiqJsonContext::IndentedWithoutConverters();
    EXPECT_EQ(console.Write(one),
              "[\n"
              "  {\n"
              "    \"Camera\": {\n"
              "      \"CameraId\": 0,\n"
              "      \"Invalidated\": false,\n"
              "      \"ServiceId\": 7\n"
              "    },\n"
              "    \"CameraBodyIdentification\": \"\",\n"
              "    \"CameraDescription\": \"Canon EOS R5\",\n"
              "    \"CameraPort\": \"usb:001,004\",\n"
              "    \"CameraState\": \"Opened\",\n"
              "    \"DeviceType\": 32,\n"
              "    \"NextImageFile\": \"shot.jpg\",\n"
              "    \"NextImagePath\": \"/tmp/out\",\n"
              "    \"NextImageState\": \"WaitForDownload\"\n"
              "  }\n"
              "]");
    // The console instance writes only: interfaces cannot be made there.
    EXPECT_THROW(console.Read<InfoList>("[{}]"), JsonReadException);
}

}  // namespace
}  // namespace LumiqServerApi
