/*
 * Checks how one frame of JSON text becomes a typed request object. Frame() builds a message that
 * would suit many commands, CommandRequestReader picks the class from "Cmd", and the tests look at
 * the class and the values that come out. The "set" command takes a second step, because its "Key"
 * decides between three forms. Refusals are observed through ReadError(), which turns a
 * JsonReadException into its message. The last test bypasses the reader and reads two of the forms
 * directly through the codec.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "base/json/JsonReader.hpp"
#include "protocol/abstraction/request/ICameraCommandRequest.hpp"
#include "protocol/json/CommandRequestReader.hpp"
#include "protocol/request/PowerZoomDriveRequest.hpp"
#include "protocol/request/PropertySetRequest.hpp"
#include "protocol/request/SetFocusRequest.hpp"
#include "protocol/request/SetLvFocusRequest.hpp"
#include "protocol/request/SetLvPositionRequest.hpp"
#include "protocol/tests/CodecTestSupport.hpp"

namespace LumiqServerApi {
namespace {

using Abstraction::Enum::CmdType;
using Abstraction::Enum::FocusVStr;
using Abstraction::Enum::MessageType;
using Abstraction::Enum::SetKey;
using Json::CommandRequestReader;

// A request that satisfies every request type's required members.
std::string Frame(const std::string& cmd, const std::string& extra = "") {
    // The text of extra is pasted straight after the last member, so it has to begin with a comma.
    // It may repeat a member already present: the later occurrence wins, which lets a test replace
    // a default value.
    return R"({"Type":"CommandRequest","Cmd":")" + cmd +
           R"(","ClientId":"app","ClientSeqId":9,"CmdReqData":"","Camera":{"CameraId":2,"ServiceId":77},)"
           R"("PropertyId":"Tv","PropertyValue":{},"DirPath":"/d","VolumeName":"SD","Enabled":true,)"
           R"("PowerZoomDrive":"Stop","VX1":0.5,"VY1":1)" +
           extra + "}";
}

struct CommandCase {
    const char* cmd;
    CmdType type;
    // True when the request class must also implement ICameraCommandRequest; false asserts that it
    // does not.
    bool namesCamera;
};

class CommandRequestReaderTest : public ::testing::TestWithParam<CommandCase> {};

// Each command's text picks its own request type, which reports its own constants.
TEST_P(CommandRequestReaderTest, PicksTheRequestTypeByCmd) {
    std::shared_ptr<const Abstraction::IMessage> request =
        CommandRequestReader::ReadFrame(Frame(GetParam().cmd));
    // The fatal form ends the test here, since the lines below dereference the pointer.
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->Cmd(), GetParam().type);
    EXPECT_EQ(request->ClientId(), "app");
    EXPECT_EQ(request->ClientSeqId(), 9);
    const auto* cameraRequest =
        dynamic_cast<const Abstraction::Request::ICameraCommandRequest*>(request.get());
    // Compared in both directions, so a command that gains or loses its camera by mistake fails as
    // well.
    EXPECT_EQ(cameraRequest != nullptr, GetParam().namesCamera);
    if (cameraRequest != nullptr) {
        ASSERT_NE(cameraRequest->Camera(), nullptr);
        EXPECT_EQ(cameraRequest->Camera()->CameraId(), 2u);
        EXPECT_EQ(cameraRequest->Camera()->ServiceId(), 77);
    }
}

// These are 23 of the 27 CmdType values. "set" is left out because it also needs a "Key" and has
// its own suite below; UNKNOWN, ERROR and notification are no requests and appear among the
// refused frames.
INSTANTIATE_TEST_SUITE_P(
    AllCommands, CommandRequestReaderTest,
    ::testing::Values(
        CommandCase{"echo_cmd", CmdType::Echo, false},
        CommandCase{"cam_server_version", CmdType::CamServerVersion, false},
        CommandCase{"start_cmd", CmdType::Start, false}, CommandCase{"rescan_cmd", CmdType::Rescan, false},
        CommandCase{"info_cmd", CmdType::Info, false}, CommandCase{"open_cmd", CmdType::Open, true},
        CommandCase{"take_cmd", CmdType::Take, true}, CommandCase{"close_cmd", CmdType::Close, true},
        CommandCase{"stop_cmd", CmdType::Stop, false}, CommandCase{"quit_cmd", CmdType::Quit, false},
        CommandCase{"property_set", CmdType::PropertySet, true},
        CommandCase{"property_get", CmdType::PropertyGet, true},
        CommandCase{"property_desc", CmdType::PropertyDesc, true},
        CommandCase{"lv_open", CmdType::LvOpen, true}, CommandCase{"lv_close", CmdType::LvClose, true},
        CommandCase{"lv_picture", CmdType::LvPicture, true},
        CommandCase{"setup_unhandled_dir_path", CmdType::SetupUnhandledDirPath, true},
        CommandCase{"powerzoom_drive", CmdType::PowerZoomDrive, true},
        CommandCase{"powerzoom_is_enabled", CmdType::PowerZoomIsEnabled, true},
        CommandCase{"powerzoom_position", CmdType::PowerZoomPosition, true},
        CommandCase{"volume_list", CmdType::VolumeList, true},
        CommandCase{"volume_format", CmdType::VolumeFormat, true},
        CommandCase{"notifications_cmd", CmdType::Notifications, false}));

// Input that is not a request of a known command is refused before any typed read.
TEST(CommandRequestReaderFrameTest, RefusesWhatIsNotARequest) {
    // The frames fail at different stages: not JSON, not an object, no "Cmd", a wrong, miscased or
    // absent "Type", a "Cmd" that is no request's exact text, and a trailing comma. Frame("2")
    // matters because 2 is the number of CmdType::Echo, yet the number given as text does not
    // select the echo command.
    for (std::string frame :
         {std::string("hello"), std::string("[1]"), std::string(R"({"Type":"CommandRequest"})"),
          std::string(R"({"Type":"CommandResponse","Cmd":"echo_cmd","ClientId":"a","CmdReqData":""})"),
          std::string(R"({"Type":"commandrequest","Cmd":"echo_cmd","ClientId":"a","CmdReqData":""})"),
          std::string(R"({"Cmd":"echo_cmd","ClientId":"a","CmdReqData":""})"), Frame("ECHO_CMD"),
          Frame("Echo"), Frame("UNKNOWN"), Frame("ERROR"), Frame("notification"), Frame("2"),
          std::string(R"({"Type":"CommandRequest","Cmd":"echo_cmd","ClientId":"a","CmdReqData":"",})")}) {
        // ReadError() catches JsonReadException alone, so a refusal by another exception type
        // would escape and fail the test.
        EXPECT_NE(ReadError([&] { CommandRequestReader::ReadFrame(frame); }), "no error") << frame;
    }
    // A typed read failure carries the codec's message.
    EXPECT_EQ(
        ReadError([] {
            // "ClientSeqId" is absent too, but the message names only 'ClientId' because the
            // sequence number is optional.
            CommandRequestReader::ReadFrame(R"({"Type":"CommandRequest","Cmd":"echo_cmd","CmdReqData":""})");
        }),
        "JSON deserialization for type 'LumiqServerApi.Request.EchoCmdRequest' was missing required "
        "properties including: 'ClientId'.");
}

// The codec accepts null identifiers and values and numbers that name no
// enumeration value; refusing them is the handlers' business.
TEST(CommandRequestReaderFrameTest, AcceptsNullsAndUndefinedNumbersForTheHandlers) {
    auto set = CommandRequestReader::ReadFrame(
        R"({"Type":"CommandRequest","Cmd":"property_set","ClientId":"a","CmdReqData":"","Camera":null,)"
        R"("PropertyId":null,"PropertyValue":null})");
    // A cast to a reference throws std::bad_cast on the wrong class, so no null check is needed
    // before the values are used.
    const auto& property = dynamic_cast<const Request::PropertySetRequest&>(*set);
    EXPECT_EQ(property.PropertyId(), nullptr);
    EXPECT_EQ(property.PropertyValue(), nullptr);

    // Frame() has already written "PowerZoomDrive":"Stop"; the appended 7 is the later duplicate
    // and replaces it.
    auto drive = CommandRequestReader::ReadFrame(Frame("powerzoom_drive", R"(,"PowerZoomDrive":7)"));
    const auto& zoom = dynamic_cast<const Request::PowerZoomDriveRequest&>(*drive);
    EXPECT_EQ(static_cast<int>(zoom.PowerZoomDrive()), 7);
    std::string written = Json::LumiqJsonContext::Default().WriteMessage(zoom);
    // The closing brace in the pattern pins two things: the number is written without quotes, and
    // the member comes last.
    EXPECT_NE(written.find(R"("PowerZoomDrive":7})"), std::string::npos) << written;
}

struct SetCase {
    // Raw JSON for the value, quotes included, so that numbers, null and arrays can be passed as
    // well as texts.
    const char* key;
    const std::type_info* type;
};

class SetDispatchTest : public ::testing::TestWithParam<SetCase> {};

// "set" reads "Key" first and then the whole message as the matching form.
TEST_P(SetDispatchTest, KeyChoosesTheForm) {
    auto request = CommandRequestReader::ReadFrame(Frame("set", std::string(R"(,"Key":)") + GetParam().key));
    // typeid applied to a reference to a polymorphic object yields its dynamic type, so the
    // comparison demands exactly the expected class and not one derived from it.
    const auto& message = *request;
    EXPECT_EQ(typeid(message), *GetParam().type);
    EXPECT_EQ(request->Cmd(), CmdType::Set);
}

// The key is read like other enumerations: white space around the text is ignored, and a number
// works bare or quoted. So 2 selects the focus form and "0" the lv_position form.
INSTANTIATE_TEST_SUITE_P(Keys, SetDispatchTest,
                         ::testing::Values(SetCase{R"("focus")", &typeid(Request::SetFocusRequest)},
                                           SetCase{R"("lv_focus")", &typeid(Request::SetLvFocusRequest)},
                                           SetCase{R"("lv_position")",
                                                   &typeid(Request::SetLvPositionRequest)},
                                           SetCase{R"(" lv_focus ")", &typeid(Request::SetLvFocusRequest)},
                                           SetCase{"2", &typeid(Request::SetFocusRequest)},
                                           SetCase{R"("0")", &typeid(Request::SetLvPositionRequest)}));

TEST(SetDispatchErrorTest, MessageWithoutAReadableKeyIsRefused) {
    // 3 is one past the highest SetKey. The enumeration codec would keep such a number, but no
    // form belongs to it, so the dispatch has to refuse it.
    for (const char* key : {R"("LvPosition")", R"("FOCUS")", "3", "null", "true", "[]", R"("")"}) {
        EXPECT_NE(ReadError([&] {
                      CommandRequestReader::ReadFrame(Frame("set", std::string(R"(,"Key":)") + key));
                  }),
                  "no error")
            << key;
    }
    EXPECT_NE(ReadError([] { CommandRequestReader::ReadFrame(Frame("set")); }), "no error");
    // Keys match as the codec matches them.
    EXPECT_EQ(CommandRequestReader::ReadSetKey(Lumiq::Json::ParseJson(R"({"key":"focus"})")), SetKey::Focus);
}

// Once the form is chosen, the input's Key, VStr, Type and Cmd are not taken.
TEST(SetDispatchErrorTest, FormKeepsItsOwnConstants) {
    const auto& codec = Json::LumiqJsonContext::Default();
    // "x" and "manual" are not valid texts for their enumerations, so the read succeeds only
    // because these members are skipped without being converted.
    auto focus = codec.Read<std::shared_ptr<Request::SetFocusRequest>>(
        R"({"Type":"x","Cmd":5,"ClientId":"a","CmdReqData":"","Camera":null,"Key":"lv_focus","VStr":"manual"})");
    EXPECT_EQ(focus->Key(), SetKey::Focus);
    EXPECT_EQ(focus->VStr(), FocusVStr::Auto);
    EXPECT_EQ(focus->Type(), MessageType::CommandRequest);
    EXPECT_EQ(focus->Cmd(), CmdType::Set);
    // A camera given as null counts as present, which satisfies the required member.
    EXPECT_EQ(focus->Camera(), nullptr);
    EXPECT_EQ(codec.WriteMessage(*focus),
              R"({"Type":"CommandRequest","ClientId":"a","ClientSeqId":0,"Cmd":"set","CmdReqData":"",)"
              R"("Camera":null,"Key":"focus","VStr":"auto"})");

    // Type, Cmd and Key are absent here and are not required, and the integer 1 is accepted for a
    // floating-point member.
    auto position = codec.Read<std::shared_ptr<Request::SetLvPositionRequest>>(
        R"({"ClientId":"a","CmdReqData":"","Camera":{"CameraId":0,"ServiceId":1},"VX1":1,"VY1":1.5})");
    EXPECT_EQ(position->VX1(), 1.0);
    EXPECT_EQ(position->VY1(), 1.5);
    EXPECT_EQ(
        ReadError([&] {
            codec.Read<std::shared_ptr<Request::SetLvPositionRequest>>(
                R"({"ClientId":"a","CmdReqData":"","Camera":{"CameraId":0,"ServiceId":1},"VX1":1})");
        }),
        "JSON deserialization for type 'LumiqServerApi.Request.SetLvPositionRequest' was missing required "
        "properties including: 'VY1'.");
}

}  // namespace
}  // namespace LumiqServerApi
