#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/json/JsonReader.hpp"
#include "protocol/common/Camera.hpp"
#include "protocol/common/CameraInfo.hpp"
#include "protocol/json/CameraInfoListCodec.hpp"
#include "protocol/json/LumiqJsonContext.hpp"
#include "protocol/response/CamServerVersionResponse.hpp"
#include "protocol/response/PowerZoomPositionResponse.hpp"
#include "protocol/response/RescanCmdResponse.hpp"
#include "protocol/response/SetResponse.hpp"
#include "protocol/response/StartCmdResponse.hpp"
#include "protocol/response/TakeCmdResponse.hpp"
#include "protocol/tests/CodecTestSupport.hpp"

namespace LumiqServerApi {
namespace {

using Abstraction::Enum::CameraStateType;
using Abstraction::Enum::CmdResultType;
using Abstraction::Enum::NextImageStateType;
using Common::CameraInfoList;
using Json::LumiqJsonContext;

// The text form names enumeration values by their names, not their wire texts.
TEST(ResponseRecordTest, TextFormShowsMembersInWrittenOrder) {
    EXPECT_EQ(Response::StartCmdResponse({"c", -3, CmdResultType::Error, "EDSDK is already initialized.", ""})
                  .ToString(),
              "StartCmdResponse { Type = CommandResponse, ClientId = c, ClientSeqId = -3, Cmd = Start, "
              "CmdResult = Error, Message = EDSDK is already initialized., CmdResData =  }");
    EXPECT_EQ(
        Response::SetResponse({std::nullopt, 0, CmdResultType::Ok, std::nullopt, ""}).ToString(),
        "SetResponse { Type = CommandResponse, ClientId = , ClientSeqId = 0, Cmd = Set, CmdResult = Ok, "
        "Message = , CmdResData =  }");
    EXPECT_EQ(Response::PowerZoomPositionResponse({"c", 1, CmdResultType::Ok, "", "", 1, 4294967295u, 7})
                  .ToString(),
              "PowerZoomPositionResponse { Type = CommandResponse, ClientId = c, ClientSeqId = 1, "
              "Cmd = PowerZoomPosition, CmdResult = Ok, Message = , CmdResData = , PowerZoomMinPosition = 1, "
              "PowerZoomMaxPosition = 4294967295, PowerZoomCurPosition = 7 }");
}

TEST(ResponseRecordTest, CopiesCompareEqualUntilAMemberChanges) {
    Response::PowerZoomPositionResponse original({"c", 1, CmdResultType::Ok, "", "", 1, 9, 5});
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy is what is checked
    Response::PowerZoomPositionResponse copy(original);
    EXPECT_EQ(copy, original);
    EXPECT_FALSE(original.With([](auto& f) { f.PowerZoomCurPosition = 6; }) == original);
    Response::SetResponse withNull({"c", 1, CmdResultType::Error, std::nullopt, ""});
    EXPECT_FALSE(withNull == withNull.With([](auto& f) { f.Message = ""; }));
    EXPECT_EQ(Codec().WriteMessage(withNull),
              R"({"Type":"CommandResponse","ClientId":"c","ClientSeqId":1,"Cmd":"set","CmdResult":"Error",)"
              R"("Message":null,"CmdResData":""})");
}

// Absent optional members read as their zero values: CmdResult Ok, the optional
// version texts null (and written as null).
TEST(ResponseRecordTest, OptionalMembersReadAsZeroValues) {
    auto take = Codec().Read<std::shared_ptr<Response::TakeCmdResponse>>(
        R"({"ClientId":"c","Message":"m","CmdResData":""})");
    EXPECT_EQ(take->CmdResult(), CmdResultType::Ok);
    EXPECT_EQ(take->ClientSeqId(), 0);
    auto version = Codec().Read<std::shared_ptr<Response::CamServerVersionResponse>>(
        R"({"ClientId":"c","Message":"","GitBranch":"main","GitDate":"d","GitTagVersion":""})");
    EXPECT_EQ(version->Version(), std::nullopt);
    EXPECT_EQ(Codec().WriteMessage(*version),
              R"({"Type":"CommandResponse","ClientId":"c","ClientSeqId":0,"Cmd":"cam_server_version",)"
              R"("CmdResult":"Ok","Message":"","GitBranch":"main","GitDate":"d","GitTagVersion":"",)"
              R"("Version":null,"GitSha":null,"EdsdkVersion":null})");
}

std::shared_ptr<const CameraInfoList> OneCamera() {
    auto camera = std::make_shared<Common::Camera>(Common::Camera::Fields{0, false, 5});
    auto info = std::make_shared<Common::CameraInfo>(Common::CameraInfo::Fields{
        camera, "", "", "", CameraStateType::Detected, 0, "", "", NextImageStateType::Empty});
    return std::make_shared<const CameraInfoList>(CameraInfoList{info});
}

// The list travels as an array of descriptions; the console prints the same
// content indented, and two responses are equal only when they share the list.
TEST(ResponseRecordTest, RescanResponseCarriesItsCameraList) {
    auto list = OneCamera();
    Response::RescanCmdResponse response({"c", 2, CmdResultType::Ok, "", list});
    std::string written = Codec().WriteMessage(response);
    EXPECT_EQ(
        written,
        R"({"Type":"CommandResponse","ClientId":"c","ClientSeqId":2,"Cmd":"rescan_cmd","CmdResult":"Ok",)"
        R"("Message":"","CameraInfo":[{"Camera":{"CameraId":0,"Invalidated":false,"ServiceId":5},)"
        R"("CameraBodyIdentification":"","CameraDescription":"","CameraPort":"","CameraState":"Detected",)"
        R"("DeviceType":0,"NextImageFile":"","NextImagePath":"","NextImageState":"Empty"}]})");
    auto read = Codec().Read<std::shared_ptr<Response::RescanCmdResponse>>(written);
    ASSERT_EQ(read->CameraInfo()->size(), 1u);
    EXPECT_NE(dynamic_cast<const Common::CameraInfo*>(read->CameraInfo()->at(0).get()), nullptr);
    EXPECT_EQ(Codec()
                  .Read<std::shared_ptr<Response::RescanCmdResponse>>(
                      R"({"ClientId":"c","Message":"","CameraInfo":[]})")
                  ->CameraInfo()
                  ->size(),
              0u);

    EXPECT_EQ(response, response.With([](auto&) {}));
    EXPECT_FALSE(response == Response::RescanCmdResponse({"c", 2, CmdResultType::Ok, "", OneCamera()}));

    LumiqJsonContext console = LumiqJsonContext::IndentedWithoutConverters();
    std::string printed =
        console.Write<std::shared_ptr<const CameraInfoList>, Json::CameraInfoListCodec>(list);
    EXPECT_EQ(printed.rfind("[\n  {\n    \"Camera\": {\n      \"CameraId\": 0,\n", 0), 0u) << printed;
    Lumiq::Json::JsonWriter compact;
    compact.Value(Lumiq::Json::ParseJson(printed));
    std::string socket =
        Codec().Write<std::shared_ptr<const CameraInfoList>, Json::CameraInfoListCodec>(list);
    EXPECT_EQ(compact.Take(), socket);
}

}  // namespace
}  // namespace LumiqServerApi
