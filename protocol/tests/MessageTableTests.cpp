/*
 * Drives each message type of the socket protocol through the same write, read and missing-member
 * checks, with one table row per type. Rows() builds the table once, and OpsOf binds each row to
 * its C++ type, so the tests can loop over unrelated classes. SampleText turns a row's key list
 * into JSON by asking SampleValue for each value, and the tests feed that text to the row's
 * operations. RequiredKeys is a separate list looked up by the row's name. A new message therefore
 * needs a row, a sample value for each new key, an entry in RequiredKeys and a higher count in the
 * size test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/JsonReader.hpp"
#include "protocol/json/LumiqJsonContext.hpp"
#include "protocol/notification/CameraRemovedNotification.hpp"
#include "protocol/request/CamServerVersionRequest.hpp"
#include "protocol/request/CloseCmdRequest.hpp"
#include "protocol/request/EchoCmdRequest.hpp"
#include "protocol/request/InfoCmdRequest.hpp"
#include "protocol/request/LvCloseRequest.hpp"
#include "protocol/request/LvOpenRequest.hpp"
#include "protocol/request/LvPictureRequest.hpp"
#include "protocol/request/NotificationsCmdRequest.hpp"
#include "protocol/request/OpenCmdRequest.hpp"
#include "protocol/request/PowerZoomDriveRequest.hpp"
#include "protocol/request/PowerZoomIsEnabledRequest.hpp"
#include "protocol/request/PowerZoomPositionRequest.hpp"
#include "protocol/request/PropertyDescRequest.hpp"
#include "protocol/request/PropertyGetRequest.hpp"
#include "protocol/request/PropertySetRequest.hpp"
#include "protocol/request/QuitCmdRequest.hpp"
#include "protocol/request/RescanCmdRequest.hpp"
#include "protocol/request/SetFocusRequest.hpp"
#include "protocol/request/SetLvFocusRequest.hpp"
#include "protocol/request/SetLvPositionRequest.hpp"
#include "protocol/request/SetupUnhandledDirPathRequest.hpp"
#include "protocol/request/StartCmdRequest.hpp"
#include "protocol/request/StopCmdRequest.hpp"
#include "protocol/request/TakeCmdRequest.hpp"
#include "protocol/request/VolumeFormatRequest.hpp"
#include "protocol/request/VolumeListRequest.hpp"
#include "protocol/response/CamServerVersionResponse.hpp"
#include "protocol/response/CloseCmdResponse.hpp"
#include "protocol/response/EchoCmdResponse.hpp"
#include "protocol/response/ErrorMessageResponse.hpp"
#include "protocol/response/InfoCmdResponse.hpp"
#include "protocol/response/LvCloseResponse.hpp"
#include "protocol/response/LvOpenResponse.hpp"
#include "protocol/response/LvPictureResponse.hpp"
#include "protocol/response/NotificationsCmdResponse.hpp"
#include "protocol/response/OpenCmdResponse.hpp"
#include "protocol/response/PowerZoomDriveResponse.hpp"
#include "protocol/response/PowerZoomIsEnabledResponse.hpp"
#include "protocol/response/PowerZoomPositionResponse.hpp"
#include "protocol/response/PropertyDescResponse.hpp"
#include "protocol/response/PropertyGetResponse.hpp"
#include "protocol/response/PropertySetResponse.hpp"
#include "protocol/response/QuitCmdResponse.hpp"
#include "protocol/response/RescanCmdResponse.hpp"
#include "protocol/response/SetResponse.hpp"
#include "protocol/response/SetupUnhandledDirPathResponse.hpp"
#include "protocol/response/StartCmdResponse.hpp"
#include "protocol/response/StopCmdResponse.hpp"
#include "protocol/response/TakeCmdResponse.hpp"
#include "protocol/response/VolumeFormatResponse.hpp"
#include "protocol/response/VolumeListResponse.hpp"
#include "protocol/tests/CodecTestSupport.hpp"

namespace LumiqServerApi {
namespace {

using Json::LumiqJsonContext;

// Writing a default instance and reading a type from text, through the same entry
// points the server uses (WriteMessage by dynamic type, typed read).
struct MessageOps {
    // Both members are plain function pointers. This works because the lambdas in OpsOf capture
    // nothing, and it lets rows for different message classes share one struct type.
    std::string (*writeDefault)();
    // Returns the text written from the object just read, so one call covers both directions. A
    // failed read leaves as an exception, which the missing-member test catches.
    std::string (*readAndWrite)(std::string_view text);
};

// The message type is fixed here as a template argument, so the table can hold it without a common
// base class or a type switch in the tests.
template <class T>
MessageOps OpsOf() {
    // The shared pointer returned by Read is a temporary that lives until the end of the full
    // expression. The object it owns therefore stays valid while WriteMessage runs.
    return {
        [] { return Codec().WriteMessage(T{}); },
        [](std::string_view text) { return Codec().WriteMessage(*Codec().Read<std::shared_ptr<T>>(text)); }};
}

struct MessageRow {
    // Must equal the C++ class name. It selects the entry in RequiredKeys and the special cases in
    // SampleValue, and the missing-member test searches for it in the reader's error text.
    const char* name;
    MessageOps ops;
    const char* type;  // the "Type" text
    // Several types can share one text: the three focus and position requests and SetResponse all
    // use "set". This field therefore does not identify a row, but name does.
    const char* cmd;   // the "Cmd" text of a default instance
    // The order matters for writing, since the list is compared with the written members position
    // by position. It also sets the member order of the sample text, which must come back byte for
    // byte.
    const char* keys;  // written order, separated by blanks
};

// Keys shared by the requests, in the order used when a type adds its own members after them.
// Types with another order spell out their whole list in the table.
constexpr const char* kReq = "Type ClientId ClientSeqId Cmd CmdReqData";
// The same for responses, where CmdResult and Message take the place of CmdReqData.
constexpr const char* kResp = "Type ClientId ClientSeqId Cmd CmdResult Message";

// Joins two key lists with the single blank that Split later cuts at. Cat(kReq, "Camera") gives
// "Type ClientId ClientSeqId Cmd CmdReqData Camera", which is six keys.
std::string Cat(const char* a, const char* b) {
    return std::string(a) + " " + b;
}

// Every message type of the socket protocol with its members in written order.
const std::vector<MessageRow>& Rows() {
    // Initialised on the first call and kept until the program ends, so the returned reference and
    // the pointers inside the rows stay usable in every test.
    static const std::vector<MessageRow> rows = [] {
        // Keys kept alive for the rows' const char*.
        static std::vector<std::string> keys;
        // The rows hold pointers into these strings, so the vector must not reallocate: moving a
        // short string can change the address of its characters. Each row calls k at most once, so
        // 52 rows need at most 52 entries and 64 leaves room. Raise this number before the table
        // outgrows it.
        keys.reserve(64);
        // Stores a joined key list and hands back a pointer that outlives the temporary from Cat.
        // Passing the result of Cat(...).c_str() straight into a row would leave a dangling
        // pointer.
        auto k = [](std::string text) {
            keys.push_back(std::move(text));
            return keys.back().c_str();
        };
        using namespace Request;
        using namespace Response;
        // String literals have static storage, so these pointers, like the literal key lists
        // below, can go into the rows without passing through k.
        const char* req = "CommandRequest";
        const char* resp = "CommandResponse";
        // The order of the rows does not matter to the tests, but the order of keys within a row
        // does. EchoCmdRequest, TakeCmdRequest and PropertyDescRequest put their own members
        // first, and QuitCmdRequest writes CmdReqData before Cmd. Those lists are written in full
        // because Cat can only append to the shared keys.
        return std::vector<MessageRow>{
            {"EchoCmdRequest", OpsOf<EchoCmdRequest>(), req, "echo_cmd",
             "CmdReqData Type ClientId ClientSeqId Cmd"},
            {"EchoCmdResponse", OpsOf<EchoCmdResponse>(), resp, "echo_cmd", k(Cat(kResp, "CmdResData"))},
            {"ErrorMessageResponse", OpsOf<ErrorMessageResponse>(), resp, "ERROR",
             "ClientId ErrNo Error Type ClientSeqId Cmd CmdResult Message"},
            {"RescanCmdRequest", OpsOf<RescanCmdRequest>(), req, "rescan_cmd", kReq},
            {"RescanCmdResponse", OpsOf<RescanCmdResponse>(), resp, "rescan_cmd",
             k(Cat(kResp, "CameraInfo"))},
            {"InfoCmdRequest", OpsOf<InfoCmdRequest>(), req, "info_cmd", kReq},
            {"InfoCmdResponse", OpsOf<InfoCmdResponse>(), resp, "info_cmd", k(Cat(kResp, "CameraInfo"))},
            {"CamServerVersionRequest", OpsOf<CamServerVersionRequest>(), req, "cam_server_version", kReq},
            {"StartCmdRequest", OpsOf<StartCmdRequest>(), req, "start_cmd", kReq},
            {"StopCmdRequest", OpsOf<StopCmdRequest>(), req, "stop_cmd", kReq},
            {"QuitCmdRequest", OpsOf<QuitCmdRequest>(), req, "quit_cmd",
             "Type ClientId ClientSeqId CmdReqData Cmd"},
            {"CamServerVersionResponse", OpsOf<CamServerVersionResponse>(), resp, "cam_server_version",
             k(Cat(kResp, "GitBranch GitDate GitTagVersion Version GitSha EdsdkVersion"))},
            {"StartCmdResponse", OpsOf<StartCmdResponse>(), resp, "start_cmd", k(Cat(kResp, "CmdResData"))},
            {"StopCmdResponse", OpsOf<StopCmdResponse>(), resp, "stop_cmd", k(Cat(kResp, "CmdResData"))},
            {"QuitCmdResponse", OpsOf<QuitCmdResponse>(), resp, "quit_cmd", k(Cat(kResp, "CmdResData"))},
            {"OpenCmdRequest", OpsOf<OpenCmdRequest>(), req, "open_cmd", k(Cat(kReq, "Camera"))},
            {"CloseCmdRequest", OpsOf<CloseCmdRequest>(), req, "close_cmd", k(Cat(kReq, "Camera"))},
            {"LvOpenRequest", OpsOf<LvOpenRequest>(), req, "lv_open", k(Cat(kReq, "Camera"))},
            {"LvCloseRequest", OpsOf<LvCloseRequest>(), req, "lv_close", k(Cat(kReq, "Camera"))},
            {"OpenCmdResponse", OpsOf<OpenCmdResponse>(), resp, "open_cmd", k(Cat(kResp, "CmdResData"))},
            {"CloseCmdResponse", OpsOf<CloseCmdResponse>(), resp, "close_cmd", k(Cat(kResp, "CmdResData"))},
            {"LvOpenResponse", OpsOf<LvOpenResponse>(), resp, "lv_open", k(Cat(kResp, "CmdResData"))},
            {"LvCloseResponse", OpsOf<LvCloseResponse>(), resp, "lv_close", k(Cat(kResp, "CmdResData"))},
            {"TakeCmdRequest", OpsOf<TakeCmdRequest>(), req, "take_cmd",
             "Camera Path File ImageType ExpectedFileCount Type ClientId ClientSeqId Cmd CmdReqData"},
            {"LvPictureRequest", OpsOf<LvPictureRequest>(), req, "lv_picture",
             k(Cat(kReq, "Camera Path File"))},
            {"SetupUnhandledDirPathRequest", OpsOf<SetupUnhandledDirPathRequest>(), req,
             "setup_unhandled_dir_path", k(Cat(kReq, "Camera DirPath"))},
            {"TakeCmdResponse", OpsOf<TakeCmdResponse>(), resp, "take_cmd", k(Cat(kResp, "CmdResData"))},
            {"LvPictureResponse", OpsOf<LvPictureResponse>(), resp, "lv_picture",
             k(Cat(kResp, "CmdResData"))},
            {"SetupUnhandledDirPathResponse", OpsOf<SetupUnhandledDirPathResponse>(), resp,
             "setup_unhandled_dir_path", k(Cat(kResp, "CmdResData"))},
            {"PropertyGetRequest", OpsOf<PropertyGetRequest>(), req, "property_get",
             k(Cat(kReq, "Camera PropertyId"))},
            {"PropertySetRequest", OpsOf<PropertySetRequest>(), req, "property_set",
             k(Cat(kReq, "Camera PropertyId PropertyValue"))},
            {"PropertyDescRequest", OpsOf<PropertyDescRequest>(), req, "property_desc",
             "Camera PropertyId Type ClientId ClientSeqId Cmd CmdReqData"},
            {"PropertyGetResponse", OpsOf<PropertyGetResponse>(), resp, "property_get",
             k(Cat(kResp, "PropertyValue"))},
            {"PropertySetResponse", OpsOf<PropertySetResponse>(), resp, "property_set",
             k(Cat(kResp, "CmdResData"))},
            {"PropertyDescResponse", OpsOf<PropertyDescResponse>(), resp, "property_desc",
             k(Cat(kResp, "PropertyDescription"))},
            {"SetFocusRequest", OpsOf<SetFocusRequest>(), req, "set", k(Cat(kReq, "Camera Key VStr"))},
            {"SetLvFocusRequest", OpsOf<SetLvFocusRequest>(), req, "set", k(Cat(kReq, "Camera Key VStr"))},
            {"SetLvPositionRequest", OpsOf<SetLvPositionRequest>(), req, "set",
             k(Cat(kReq, "Camera Key VX1 VY1"))},
            {"SetResponse", OpsOf<SetResponse>(), resp, "set", k(Cat(kResp, "CmdResData"))},
            {"PowerZoomDriveRequest", OpsOf<PowerZoomDriveRequest>(), req, "powerzoom_drive",
             k(Cat(kReq, "Camera PowerZoomDrive"))},
            {"PowerZoomDriveResponse", OpsOf<PowerZoomDriveResponse>(), resp, "powerzoom_drive",
             k(Cat(kResp, "CmdResData"))},
            {"PowerZoomIsEnabledRequest", OpsOf<PowerZoomIsEnabledRequest>(), req, "powerzoom_is_enabled",
             k(Cat(kReq, "Camera"))},
            {"PowerZoomIsEnabledResponse", OpsOf<PowerZoomIsEnabledResponse>(), resp, "powerzoom_is_enabled",
             k(Cat(kResp, "CmdResData IsEnabled"))},
            {"PowerZoomPositionRequest", OpsOf<PowerZoomPositionRequest>(), req, "powerzoom_position",
             k(Cat(kReq, "Camera"))},
            {"PowerZoomPositionResponse", OpsOf<PowerZoomPositionResponse>(), resp, "powerzoom_position",
             k(Cat(kResp, "CmdResData PowerZoomMinPosition PowerZoomMaxPosition PowerZoomCurPosition"))},
            {"VolumeListRequest", OpsOf<VolumeListRequest>(), req, "volume_list", k(Cat(kReq, "Camera"))},
            {"VolumeListResponse", OpsOf<VolumeListResponse>(), resp, "volume_list",
             k(Cat(kResp, "CmdResData VolumeList"))},
            {"VolumeFormatRequest", OpsOf<VolumeFormatRequest>(), req, "volume_format",
             k(Cat(kReq, "Camera VolumeName"))},
            {"VolumeFormatResponse", OpsOf<VolumeFormatResponse>(), resp, "volume_format",
             k(Cat(kResp, "CmdResData"))},
            {"NotificationsCmdRequest", OpsOf<NotificationsCmdRequest>(), req, "notifications_cmd",
             k(Cat(kReq, "Enabled"))},
            {"NotificationsCmdResponse", OpsOf<NotificationsCmdResponse>(), resp, "notifications_cmd",
             k(Cat(kResp, "Enabled SupportedNotifications"))},
            {"CameraRemovedNotification", OpsOf<Notification::CameraRemovedNotification>(), "Notification",
             "notification",
             "Notification CameraId ServiceId CameraBodyIdentification Reason Type Cmd ClientId ClientSeqId "
             "ServerSeqId"},
        };
    }();
    return rows;
}

// Any run of whitespace separates words and none of it ends up in the result, so stray blanks in a
// key list do no harm. A text without words gives an empty vector.
std::vector<std::string> Split(const char* text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        out.push_back(word);
    }
    return out;
}

// Keeps the order in which Members() yields the members, so that comparing with Split(row.keys)
// checks order as well as presence. A duplicate or extra key would also make the lists differ.
std::vector<std::string> WrittenKeys(const Lumiq::Json::JsonValue& object) {
    std::vector<std::string> keys;
    for (const auto& member : object.Members()) {
        keys.push_back(member.Name());
    }
    return keys;
}

// A value for each key that is not fixed by its type, in the writer's own form
// (escapes included), so that reading and writing again must give the same bytes.
std::string SampleValue(const std::string& key, const MessageRow& row) {
    // Copied into a std::string so that the comparisons below compare characters. Comparing two
    // const char* with == would compare addresses.
    const std::string name = row.name;
    if (key == "Type")
        return std::string("\"") + row.type + "\"";
    // ErrorMessageResponse can carry the command that failed, so its sample uses a text other than
    // its default "ERROR". The round trip then shows that Cmd is really read from the input for
    // this type. The other types get their own constant.
    if (key == "Cmd")
        return name == "ErrorMessageResponse" ? "\"take_cmd\"" : std::string("\"") + row.cmd + "\"";
    // The three requests with this member share the Cmd text "set" and differ in Key, so the value
    // depends on the row. The last return serves SetLvPositionRequest, the only other row that
    // lists Key.
    if (key == "Key") {
        if (name == "SetFocusRequest")
            return "\"focus\"";
        if (name == "SetLvFocusRequest")
            return "\"lv_focus\"";
        return "\"lv_position\"";
    }
    // The notification does not take ClientSeqId from the text and writes 0, so any other sample
    // would not survive the round trip. For the other types, a negative number shows that the sign
    // is kept.
    if (key == "ClientSeqId")
        return name == "CameraRemovedNotification" ? "0" : "-12";
    if (key == "CmdResult")
        return "\"Error\"";
    if (key == "Notification")
        return "\"camera_removed\"";
    if (key == "ClientId")
        return "\"app-7\"";
    if (key == "CmdReqData")
        return "\"take picture \\u0022now\\u0022 \\u00E9\"";
    if (key == "Message")
        return "\"trace \\u0027ok\\u0027\\n\"";
    if (key == "CmdResData")
        return "\"\"";
    if (key == "Camera")
        return R"({"CameraId":3,"Invalidated":true,"ServiceId":1734780000123})";
    // Adjacent raw literals are joined into one array without any blanks between them. The second
    // element is null, so the round trip also shows that an empty slot in the list is kept and not
    // dropped.
    if (key == "CameraInfo")
        return R"([{"Camera":{"CameraId":0,"Invalidated":false,"ServiceId":1734780000123},)"
               R"("CameraBodyIdentification":"0123","CameraDescription":"EOS body","CameraPort":"usb:001,004",)"
               R"("CameraState":"Opened","DeviceType":32,"NextImageFile":"shot","NextImagePath":"/tmp/out",)"
               R"("NextImageState":"WaitForDownload"},null])";
    if (key == "GitBranch")
        return "\"main\"";
    if (key == "GitDate")
        return "\"2026-12-21T17:00:00\\u002B00:00\"";
    if (key == "GitTagVersion")
        return "\"\"";
    if (key == "Version")
        return "\"1.4.0\\u002Bmain.abcdef1\"";
    // A null member is expected to be written as null, not left out, so the key list stays the
    // same whatever the value.
    if (key == "GitSha")
        return "null";
    if (key == "EdsdkVersion")
        return "\"unknown\"";
    if (key == "Path")
        return "\"/tmp/take\"";
    if (key == "File")
        return "null";
    if (key == "ImageType")
        return "\"MovieOn\"";
    if (key == "ExpectedFileCount")
        return "2";
    if (key == "DirPath")
        return "\"/tmp/unhandled\"";
    if (key == "PropertyId")
        return "\"Evf_AFMode\"";
    // The keys here mix upper and lower case first letters, and the null values must be written
    // too. All of it has to match the writer's spelling exactly.
    if (key == "PropertyValue")
        return R"({"ValueInt":5,"ValueStr":null,"isValueIntSet":true,"isValueStrSet":null})";
    // A list of pairs, each written as a two-element array. The second number is
    // 18446744073709551615, which is 2^64 - 1, so a signed 64-bit or floating-point step on the
    // way would change it.
    if (key == "PropertyDescription")
        return R"([[1,"One"],[18446744073709551615,""]])";
    if (key == "VStr")
        return "\"auto\"";
    if (key == "VX1")
        return "0.25";
    // 0.7 has no exact binary form, unlike 0.25 above. The writer must therefore print the short
    // decimal text and not a longer expansion such as 0.69999999999999996.
    if (key == "VY1")
        return "0.7";
    if (key == "PowerZoomDrive")
        return "\"LimitOnTele\"";
    if (key == "IsEnabled" || key == "Enabled")
        return "true";
    if (key == "PowerZoomMinPosition")
        return "1";
    // 4294967295 is 2^32 - 1, the largest unsigned 32-bit value. It would turn negative if it
    // passed through a signed 32-bit integer.
    if (key == "PowerZoomMaxPosition")
        return "4294967295";
    if (key == "PowerZoomCurPosition")
        return "100";
    if (key == "VolumeList")
        return R"([{"Name":"SD1","Size":4096,"FreeSpace":18446744073709551615}])";
    if (key == "VolumeName")
        return "\"SD1\"";
    if (key == "SupportedNotifications")
        return R"(["camera_removed"])";
    if (key == "CameraId")
        return "4294967295";
    // Negative on purpose next to the unsigned CameraId: this member is signed, and -1 must not
    // come back as a huge positive number.
    if (key == "ServiceId")
        return "-1";
    if (key == "CameraBodyIdentification")
        return "\"0123\"";
    if (key == "Reason")
        return "\"kEdsStateEvent_Shutdown\"";
    // This is 2^53 + 1, the first whole number that a double cannot hold. Going through a double
    // would give 9007199254740992, so the round trip shows that the number is handled as an
    // integer.
    if (key == "ServerSeqId")
        return "9007199254740993";
    if (key == "ErrNo")
        return "9961";
    if (key == "Error")
        return "\"Received unknown command: \\u0027hello\\u0027\"";
    // Reached when a row lists a key that has no branch above. The failure is recorded without
    // stopping the test, and null keeps the surrounding JSON well formed so that the remaining
    // checks can still run.
    ADD_FAILURE() << "no sample value for " << key;
    return "null";
}

// Writes the members in the row's order, without any blanks, because the round trip compares whole
// texts. A key passed as without is skipped together with its value.
std::string SampleText(const MessageRow& row, const std::string& without = "") {
    std::string text = "{";
    bool first = true;
    for (const std::string& key : Split(row.keys)) {
        if (key == without) {
            continue;
        }
        // The comma depends on whether a member has been written yet, not on the position in the
        // list. If Type is skipped from "Type ClientId ...", the text still starts with
        // {"ClientId": and has no leading comma.
        text += first ? "\"" : ",\"";
        first = false;
        text += key + "\":" + SampleValue(key, row);
    }
    return text + "}";
}

// The members that must be present on reading, per type.
std::string RequiredKeys(const std::string& name) {
    // Kept apart from the table because it cannot be derived from the key list. OpenCmdResponse
    // requires CmdResult, for example, while CloseCmdResponse accepts a text without it. The order
    // of the words has no effect, since the test only searches the list.
    static const std::map<std::string, std::string> required{
        {"EchoCmdRequest", "CmdReqData ClientId"},
        {"EchoCmdResponse", "ClientId Message CmdResData"},
        {"ErrorMessageResponse", "ClientId Error Message"},
        {"RescanCmdRequest", "ClientId CmdReqData"},
        {"RescanCmdResponse", "ClientId Message CameraInfo"},
        {"InfoCmdRequest", "ClientId CmdReqData"},
        {"InfoCmdResponse", "ClientId Message CameraInfo"},
        {"CamServerVersionRequest", "ClientId CmdReqData"},
        {"StartCmdRequest", "ClientId CmdReqData"},
        {"StopCmdRequest", "ClientId CmdReqData"},
        {"QuitCmdRequest", "ClientId CmdReqData"},
        {"CamServerVersionResponse", "ClientId Message GitBranch GitDate GitTagVersion"},
        {"StartCmdResponse", "ClientId Message CmdResData"},
        {"StopCmdResponse", "ClientId Message CmdResData"},
        {"QuitCmdResponse", "ClientId Message CmdResData"},
        {"OpenCmdRequest", "ClientId CmdReqData Camera"},
        {"CloseCmdRequest", "ClientId CmdReqData Camera"},
        {"LvOpenRequest", "ClientId CmdReqData Camera"},
        {"LvCloseRequest", "ClientId CmdReqData Camera"},
        {"OpenCmdResponse", "ClientId CmdResult Message CmdResData"},
        {"CloseCmdResponse", "ClientId Message CmdResData"},
        {"LvOpenResponse", "ClientId CmdResult Message CmdResData"},
        {"LvCloseResponse", "ClientId CmdResult Message CmdResData"},
        {"TakeCmdRequest", "Camera ClientId CmdReqData"},
        {"LvPictureRequest", "ClientId CmdReqData Camera"},
        {"SetupUnhandledDirPathRequest", "ClientId CmdReqData Camera DirPath"},
        {"TakeCmdResponse", "ClientId Message CmdResData"},
        {"LvPictureResponse", "ClientId CmdResult Message CmdResData"},
        {"SetupUnhandledDirPathResponse", "ClientId CmdResult Message CmdResData"},
        {"PropertyGetRequest", "ClientId CmdReqData Camera PropertyId"},
        {"PropertySetRequest", "ClientId CmdReqData Camera PropertyId PropertyValue"},
        {"PropertyDescRequest", "Camera PropertyId ClientId CmdReqData"},
        {"PropertyGetResponse", "ClientId Message"},
        {"PropertySetResponse", "ClientId Message CmdResData"},
        {"PropertyDescResponse", "ClientId Message PropertyDescription"},
        {"SetFocusRequest", "ClientId CmdReqData Camera"},
        {"SetLvFocusRequest", "ClientId CmdReqData Camera"},
        {"SetLvPositionRequest", "ClientId CmdReqData Camera VX1 VY1"},
        {"SetResponse", "ClientId CmdResult Message CmdResData"},
        {"PowerZoomDriveRequest", "ClientId CmdReqData Camera PowerZoomDrive"},
        {"PowerZoomDriveResponse", "ClientId CmdResult Message CmdResData"},
        {"PowerZoomIsEnabledRequest", "ClientId CmdReqData Camera"},
        {"PowerZoomIsEnabledResponse", "ClientId CmdResult Message CmdResData IsEnabled"},
        {"PowerZoomPositionRequest", "ClientId CmdReqData Camera"},
        {"PowerZoomPositionResponse",
         "ClientId CmdResult Message CmdResData PowerZoomMinPosition PowerZoomMaxPosition "
         "PowerZoomCurPosition"},
        {"VolumeListRequest", "ClientId CmdReqData Camera"},
        {"VolumeListResponse", "ClientId CmdResult Message CmdResData VolumeList"},
        {"VolumeFormatRequest", "ClientId CmdReqData Camera VolumeName"},
        {"VolumeFormatResponse", "ClientId CmdResult Message CmdResData"},
        {"NotificationsCmdRequest", "ClientId CmdReqData Enabled"},
        {"NotificationsCmdResponse", "ClientId Message Enabled SupportedNotifications"},
        {"CameraRemovedNotification", "CameraId ServiceId CameraBodyIdentification Reason"},
    };
    auto it = required.find(name);
    // "?" matches no key, so a type without an entry is treated as requiring nothing. Its first
    // required member then produces an unexpected error message and the test fails, instead of the
    // type being passed over.
    return it == required.end() ? "?" : it->second;
}

// Catches a row that is dropped or added by accident, which the loops in the other tests would not
// notice.
TEST(MessageTableTest, CoversTheFiftyTwoMessageTypes) {
    EXPECT_EQ(Rows().size(), 52u);
}

// Every member is written, in the table's order, with its constants; a default
// instance writes the same key list.
TEST(MessageTableTest, DefaultInstanceWritesEveryKeyInTableOrder) {
    // SCOPED_TRACE adds the row's name to each failure inside the loop. Without it, a failed
    // comparison would not tell which message type it belongs to.
    for (const MessageRow& row : Rows()) {
        SCOPED_TRACE(row.name);
        std::string written = row.ops.writeDefault();
        Lumiq::Json::JsonValue object = Lumiq::Json::ParseJson(written);
        // An ASSERT ends the whole test and not just this row, so later rows go unchecked. It is
        // used where going on would be pointless or would dereference a null pointer from Find.
        ASSERT_TRUE(object.IsObject());
        EXPECT_EQ(WrittenKeys(object), Split(row.keys));
        ASSERT_NE(object.Find("Type"), nullptr);
        EXPECT_EQ(object.Find("Type")->GetString(), row.type);
        ASSERT_NE(object.Find("Cmd"), nullptr);
        EXPECT_EQ(object.Find("Cmd")->GetString(), row.cmd);
        // Checks that the output is compact. The search covers the whole text, values included, so
        // a default value containing a blank would fail here too.
        EXPECT_EQ(written.find_first_of(" \n"), std::string::npos) << written;
    }
}

// A populated message read and written again gives the same bytes; and what a
// default instance writes reads back to the same bytes.
TEST(MessageTableTest, RoundTripGivesTheSameBytes) {
    for (const MessageRow& row : Rows()) {
        SCOPED_TRACE(row.name);
        // The first comparison needs the sample to be in the writer's exact form. The second
        // starts from the written text, so it tells an unstable writer apart from a sample that is
        // merely spelled differently.
        std::string sample = SampleText(row);
        std::string once = row.ops.readAndWrite(sample);
        EXPECT_EQ(once, sample);
        EXPECT_EQ(row.ops.readAndWrite(once), once);

        // Default instances hold values that the samples do not. Their text contains every key, so
        // no required member is missing when it is read back.
        std::string defaults = row.ops.writeDefault();
        EXPECT_EQ(row.ops.readAndWrite(defaults), defaults);
    }
}

}  // namespace
}  // namespace LumiqServerApi

namespace LumiqServerApi {
namespace {

// Leaving out a member fails the read exactly when the member is required, and the
// message names the type and that member.
TEST(MessageTableTest, ExactlyTheRequiredMembersMustBePresent) {
    for (const MessageRow& row : Rows()) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> required = Split(RequiredKeys(row.name).c_str());
        // One read per key, each with only that key left out. For OpenCmdRequest that makes six
        // reads, of which those without ClientId, CmdReqData or Camera must fail.
        for (const std::string& key : Split(row.keys)) {
            std::string message;
            try {
                row.ops.readAndWrite(SampleText(row, key));
            } catch (const Lumiq::Json::JsonReadException& e) {
                // message stays empty when the read succeeds, and that is how the two outcomes are
                // told apart below. Another type of exception is not caught here and fails the
                // test.
                message = e.what();
            }
            bool isRequired = std::find(required.begin(), required.end(), key) != required.end();
            if (isRequired) {
                // The namespace is left out because it differs between requests, responses and
                // notifications. The leading dot makes the match start at the class name, and the
                // quote and full stop after the key mean that no other member is named after it.
                EXPECT_NE(message.find(std::string(".") + row.name +
                                       "' was missing required properties including: '" + key + "'."),
                          std::string::npos)
                    << key << ": " << message;
            } else {
                EXPECT_EQ(message, "") << key;
            }
        }
    }
}

}  // namespace
}  // namespace LumiqServerApi
