// The console from typed lines to the requests a socket client would send: numbering, line ends, the
// argument rules of the commands, and the loop around them (results, failures, stop, end of input).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/coord/Completion.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "protocol/common/CameraInfoList.hpp"
#include "protocol/common/PropertyDescription.hpp"
#include "protocol/common/PropertyValue.hpp"
#include "protocol/response/EchoCmdResponse.hpp"
#include "protocol/response/InfoCmdResponse.hpp"
#include "protocol/response/OpenCmdResponse.hpp"
#include "protocol/response/PowerZoomIsEnabledResponse.hpp"
#include "protocol/response/PowerZoomPositionResponse.hpp"
#include "protocol/response/PropertyDescResponse.hpp"
#include "protocol/response/PropertyGetResponse.hpp"
#include "protocol/response/RescanCmdResponse.hpp"
#include "protocol/response/VolumeInfo.hpp"
#include "protocol/response/VolumeListResponse.hpp"
#include "server/tests/InterActiveConsoleHarness.hpp"
#include "testing/Gate.hpp"

namespace Lumiqhost::InterActive {
namespace {

using LumiqServerApi::Abstraction::Enum::CmdResultType;

constexpr std::string_view kClosed = "[INF] Standard input closed; interactive console stopped.";

// `{S}` in an expected request stands for the camera list's ServiceId.
std::string WithServiceId(std::string text, std::int64_t serviceId) {
    for (std::size_t at = text.find("{S}"); at != std::string::npos; at = text.find("{S}")) {
        text.replace(at, 3, std::to_string(serviceId));
    }
    return text;
}

std::string Camera(int id) {
    return R"("Camera":{"CameraId":)" + std::to_string(id) + R"(,"Invalidated":false,"ServiceId":{S}})";
}

struct LineCase {
    const char* name;
    std::string input;
    std::vector<std::string> requests;  // as the socket codec writes them
    std::vector<std::string> lines;     // the console's log lines, the end of input excepted
    bool withCameras = true;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class InterActiveLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(InterActiveLineTest, TypedLinesBecomeTheirRequestsOrTheirRefusals) {
    const LineCase& c = GetParam();
    InterActiveConsoleHarness console(c.withCameras);
    ASSERT_TRUE(console.RunToEnd(c.input));

    std::vector<std::string> expected;
    for (const std::string& request : c.requests) {
        expected.push_back(WithServiceId(request, console.ServiceId()));
    }
    EXPECT_EQ(console.Commands()->Requests(), expected);
    std::vector<std::string> lines = c.lines;
    lines.emplace_back(kClosed);
    EXPECT_EQ(console.Lines(), lines);
}

const std::string kId = R"("ClientId":"InterActive_1700000000000",)";

std::string Request(const std::string& cmd, int seq, const std::string& rest = "") {
    return R"({"Type":"CommandRequest",)" + kId + R"("ClientSeqId":)" + std::to_string(seq) + R"(,"Cmd":")" +
           cmd + R"(","CmdReqData":"")" + rest + "}";
}

// A take request writes its own members first and the header last.
std::string Take(int camera, const std::string& imageType, const std::string& expected, int seq,
                 const std::string& words) {
    return "{" + Camera(camera) + R"(,"Path":null,"File":null,"ImageType":")" + imageType +
           R"(","ExpectedFileCount":)" + expected + R"(,"Type":"CommandRequest",)" + kId +
           R"("ClientSeqId":)" + std::to_string(seq) + R"(,"Cmd":"take_cmd","CmdReqData":")" + words + "\"}";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, InterActiveLineTest,
    testing::Values(
        LineCase{"NamesIgnoreCaseAndAnIndexPicksTheCamera",
                 "OPEN 1\nopen\n",
                 {Request("open_cmd", 1, "," + Camera(1)), Request("open_cmd", 2, "," + Camera(0))},
                 {}},
        LineCase{"AWordThatIsNoIndexRunsNothing", "open x\n", {}, {"[ERR] Invalid camera index: x."}},
        LineCase{"AnIndexWithoutACamera",
                 "open 5\nclose -1\n",
                 {},
                 {"[ERR] Camera with index 5 not found in the camera list.",
                  "[ERR] Camera with index -1 not found in the camera list."}},
        LineCase{"NoCameraListBeforeTheFirstRescan",
                 "lvopen\nsetfocus 0\n",
                 {},
                 {"[ERR] Camera with index 0 not found in the camera list.",
                  "[ERR] Camera with index 0 not found in the camera list."},
                 false},
        LineCase{"HelpMustBeTheWholeLine",
                 " help\nhelp me\nbogus 1\n",
                 {},
                 {"[ERR] Unknown command:  help", "[ERR] Unknown command: help me",
                  "[ERR] Unknown command: bogus 1"}},
        LineCase{"ATabSeparatesNoWords", "open\t1\n", {}, {"[ERR] Unknown command: open\t1"}},
        LineCase{"CommandsWithoutArgumentsTakeNone",
                 "info now\necho  hi\nq  bye\nrescan\nversion please\n",
                 {Request("rescan_cmd", 1), Request("cam_server_version", 2)},
                 {"[ERR] Invalid command string: info now", R"([ERR] Invalid command string: ["echo","hi"])",
                  "[ERR] Invalid command string: q bye"}},
        LineCase{"BlankLinesAreSkippedSilently", "\n   \n \t \r\n", {}, {}},
        // U+3000, U+00A0 and U+2003 around the words, then a line of U+00A0 and U+2028 only.
        LineCase{"UnicodeSpacesAroundWordsAreTrimmed",
                 "\xE3\x80\x80open\xC2\xA0 1\xE2\x80\x83\n\xC2\xA0\xE2\x80\xA8\n",
                 {Request("open_cmd", 1, "," + Camera(1))},
                 {}},
        // The first two bytes of U+2000 before "1" are no white space: the index stays, and is refused.
        LineCase{"ABrokenSequenceIsNoWhiteSpace",
                 "open \xE2\x80"
                 "1\n",
                 {},
                 {"[ERR] Invalid camera index: \xE2\x80"
                  "1."}},
        LineCase{
            "CrLfAndLoneCrEndLinesAndEveryCreatedRequestTakesTheNextNumber",
            "open 1\r\nopen x\r\nstart\rstop\r\r\nquit",
            {Request("open_cmd", 1, "," + Camera(1)), Request("start_cmd", 2), Request("stop_cmd", 3),
             R"({"Type":"CommandRequest",)" + kId + R"("ClientSeqId":4,"CmdReqData":"","Cmd":"quit_cmd"})"},
            {"[ERR] Invalid camera index: x."}},
        LineCase{"TakeKindsAndTheirIndexes",
                 "take 2\nMOVIEON\nmovieoff 1\nfastshot 0 5\n",
                 {Take(2, "Picture", "null", 1, "take 2"), Take(0, "MovieOn", "null", 2, "MOVIEON"),
                  Take(1, "MovieOff", "null", 3, "movieoff 1"), Take(0, "FastShot", "5", 4, "fastshot 0 5")},
                 {}},
        LineCase{
            "ATakeWithABadIndexWarnsAndShootsNothing",
            "take x\nmovieon 0x1\nmovieoff one\nfastshot 0\nfastshot a 2\n",
            {},
            {"[WRN] Invalid camera index provided: x. ",
             "[WRN] Invalid camera index provided for movieon command: 0x1",
             R"([WRN] Invalid camera index for movieoff command: ["movieoff","one"])",
             // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one message split over two literals
             "[ERR] Invalid fastshot arguments. Expected: fastshot <cameraIndex> <expectedPhotosCount>. Got: "
             "'fastshot 0'",
             "[ERR] Invalid fastshot arguments. Expected: fastshot <cameraIndex> <expectedPhotosCount>. Got: "
             "'fastshot a 2'"}},
        LineCase{"PropertyNames",
                 "property_set Tv 100\nproperty_set Tv 1/250 2\nproperty_set tv 100\nproperty_desc tv\n"
                 "property_get tv\nproperty_get isospeed 1\nproperty_set BatteryLevel 5\nproperty_get Tv x\n"
                 "property_desc\nproperty_set Tv\n",
                 {Request("property_set", 1,
                          "," + Camera(0) +
                              R"(,"PropertyId":"Tv","PropertyValue":{"ValueInt":100,"ValueStr":null,)"
                              R"("isValueIntSet":true,"isValueStrSet":false})"),
                  Request("property_set", 2,
                          "," + Camera(2) +
                              R"(,"PropertyId":"Tv","PropertyValue":{"ValueInt":null,"ValueStr":"1/250",)"
                              R"("isValueIntSet":false,"isValueStrSet":true})"),
                  Request("property_get", 3, "," + Camera(0) + R"(,"PropertyId":"Tv")"),
                  Request("property_get", 4, "," + Camera(1) + R"(,"PropertyId":"ISOSpeed")")},
                 {"[ERR] Unknown property name: tv", "[ERR] Unknown property name: tv",
                  "[ERR] Property ID type is not settable", "[ERR] Invalid camera index: x",
                  "[ERR] Property name is required for property_desc command",
                  "[ERR] Property name and value are required for property_set command"}},
        LineCase{
            "LiveViewPositionNumbers",
            "setlvposition 1.5 -2e1\nsetlvpos 1 1,000.5 +3\nsetlvpos 0 abc 1\nsetlvpos 0 1 .\nsetlvpos 1\n",
            {Request("set", 1, "," + Camera(0) + R"(,"Key":"lv_position","VX1":1.5,"VY1":-20)"),
             Request("set", 2, "," + Camera(1) + R"(,"Key":"lv_position","VX1":1000.5,"VY1":3)")},
            {"[ERR] Invalid vx1 value: abc.", "[ERR] Invalid vy1 value: ..",
             "[ERR] Invalid number of arguments. Expected at least 3 arguments (command, vx1, vy1)."}},
        LineCase{"ArgumentsAfterAnOptionalIndex",
                 "pzdrive limitontele\npzdrive 1 4\npzdrive 0 tele\npowerzoomdrive\nvolume_format\n"
                 "volumeformat SD1\nsetupdir 2 /tmp/x\nsetupdir\nlvpic 1 /tmp/a b.jpg\nlvpic 0 a b c\n",
                 {Request("powerzoom_drive", 1, "," + Camera(0) + R"(,"PowerZoomDrive":"LimitOnTele")"),
                  Request("powerzoom_drive", 2, "," + Camera(1) + R"(,"PowerZoomDrive":"Stop")"),
                  Request("volume_format", 3, "," + Camera(0) + R"(,"VolumeName":"SD1")"),
                  Request("setup_unhandled_dir_path", 4, "," + Camera(2) + R"(,"DirPath":"/tmp/x")"),
                  Request("lv_picture", 5, "," + Camera(1) + R"(,"Path":"/tmp/a","File":"b.jpg")")},
                 // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one message split over two literals
                 {"[ERR] Invalid drive type: tele. Valid values: LimitOffWide, LimitOffTele, LimitOnWide, "
                  "LimitOnTele, Stop",
                  "[ERR] Invalid number of arguments. Expected at least 2 arguments (command, driveType).",
                  "[ERR] Volume name is required for volume_format command",
                  "[ERR] Invalid number of arguments. Expected at least 2 arguments (command, dirPath).",
                  "[ERR] Invalid number of arguments."}}),
    [](const auto& info) { return std::string(info.param.name); });

using LumiqServerApi::Abstraction::IMessage;
using LumiqServerApi::Abstraction::Response::ICommandResponse;

// The listing as an operator reads it: every command's help and the help entry, sorted.
TEST(InterActiveHelpTest, HelpListsEveryCommandSorted) {
    InterActiveConsoleHarness console;
    ASSERT_TRUE(console.RunToEnd("HELP\n"));
    const std::string listing =
        "[INF] \nAvailable commands:\n"
        "[close] <cameraIndex> {default = 0} close camera by index\n"
        "[echo] - just response to user with same ClientId and ClientSeqId\n"
        "[help] - print this help with available commands\n"
        "[info] - Show list of cameras with information about them (same as open command but includes "
        "additional information for open cameras)\n"
        "[lvclose] <cameraIndex> {default = 0} stop live view for camera by index\n"
        "[lvopen] <cameraIndex> {default = 0} start live view for camera by index\n"
        "[lvpicture|lvpic] <cameraIndex> {default = 0} <path> {default = null} <file> {default = null} "
        "capture "
        "live view picture for camera by index\n"
        "[open] <cameraIndex> {default = 0} open camera by index\n"
        "[powerzoomdrive|pzdrive] <cameraIndex> <driveType> {default cameraIndex = 0} control power zoom "
        "drive "
        "for camera by index. DriveType: LimitOffWide, LimitOffTele, LimitOnWide, LimitOnTele, Stop\n"
        "[powerzoomisenabled|pzenabled] <cameraIndex> {default = 0} check if power zoom is enabled for "
        "camera "
        "by index\n"
        "[powerzoomposition|pzposition|pzpos] <cameraIndex> {default = 0} get power zoom position for camera "
        "by "
        "index\n"
        "[property_desc] <property_name> <camera_index> {default = 0}\n"
        "  property_name: ISOSpeed|Tv|Av|WhiteBalance|ImageQuality|AFMode|PowerZoom_Speed|ContinuousAfMode|"
        "Evf_AFMode\n"
        "[property_get] <property_name> <camera_id> {default = 0},\n"
        "  property_name: ISOSpeed|Tv|Av|WhiteBalance|ImageQuality|AFMode|PowerZoom_Speed|ContinuousAfMode|"
        "Evf_AFMode|Record|AEMode|BatteryLevel|FirmwareVersion|LensName|ProductName\n"
        "[property_set] <property_name> <property_value> <camera_id> {default = 0},\n"
        "  property_name: ISOSpeed|Tv|Av|WhiteBalance|ImageQuality|AFMode|PowerZoom_Speed|ContinuousAfMode|"
        "Evf_AFMode\n"
        "[q|quit] - close application\n"
        "[rescan] - Rescan for cameras connected to the server (computer).\n"
        "[setfocus] <cameraIndex> {default = 0} set auto focus for camera by index\n"
        "[setlvfocus] <cameraIndex> {default = 0} set live view auto focus for camera by index\n"
        "[setlvposition|setlvpos] <cameraIndex> <vx1> <vy1> {default cameraIndex = 0} set live view position "
        "for camera by index\n"
        "[setupunhandleddirpath|setupdir] <cameraIndex> <dirPath> {default cameraIndex = 0} setup unhandled "
        "directory path for camera by index\n"
        "[start] - Start EDSDK library\n"
        "[stop] - Stop EDSDK library\n"
        "[take] <cameraIndex> {default = 0} take photo by camera identified by index\n"
        "[movieon] <cameraIndex> {default = 0} start movie recording by camera identified by index\n"
        "[movieoff] <cameraIndex> {default = 0} stop movie recording by camera identified by index\n"
        "[fastshot] <cameraIndex> <expectedPhotosCount> take photo by camera identified by index with fast "
        "shot "
        "mode\n"
        "[version] - Get the version of the Lumiq server\n"
        "[volumeformat|volume_format] <cameraIndex> <volumeName> {default cameraIndex = 0} format volume for "
        "camera by index\n"
        "[volumelist|volume_list] <cameraIndex> {default = 0} get volume list for camera by index\n";
    EXPECT_EQ(console.Lines(), (std::vector<std::string>{listing, std::string(kClosed)}));
}

template <class Response>
std::shared_ptr<const ICommandResponse> Answer(
    const IMessage& request, CmdResultType result,
    const std::function<void(typename Response::Fields&)>& change = [](typename Response::Fields&) {}) {
    typename Response::Fields fields{};
    change(fields);
    fields.ClientId = request.ClientId();
    fields.ClientSeqId = request.ClientSeqId();
    fields.CmdResult = result;
    return std::make_shared<const Response>(std::move(fields));
}

// Each answer gives its result line; an Ok answer prints its result (JSON of the wire keys, indented),
// an Error one its message at Debug only, and an answer of a type the command does not expect is reported.
TEST(InterActiveResultTest, AnswersAreLoggedAndOkResultsPrinted) {
    InterActiveConsoleHarness console;
    console.Commands()->respond =
        [](const IMessage& request,
           const Lumiq::Coord::CancellationToken&) -> std::shared_ptr<const ICommandResponse> {
        using namespace LumiqServerApi::Response;
        switch (request.Cmd()) {
            case LumiqServerApi::Abstraction::Enum::CmdType::Info:
                return Answer<InfoCmdResponse>(request, CmdResultType::Ok, [](auto& f) {
                    f.CameraInfo = std::make_shared<const LumiqServerApi::Common::CameraInfoList>();
                });
            case LumiqServerApi::Abstraction::Enum::CmdType::PropertyDesc:
                return Answer<PropertyDescResponse>(request, CmdResultType::Ok, [](auto& f) {
                    f.PropertyDescription =
                        std::make_shared<const LumiqServerApi::Common::PropertyDescription>(
                            LumiqServerApi::Common::PropertyDescription{{1, "a"}});
                });
            case LumiqServerApi::Abstraction::Enum::CmdType::PowerZoomIsEnabled:
                return Answer<PowerZoomIsEnabledResponse>(request, CmdResultType::Ok,
                                                          [](auto& f) { f.IsEnabled = true; });
            case LumiqServerApi::Abstraction::Enum::CmdType::PropertyGet:
                return Answer<PropertyGetResponse>(request, CmdResultType::Ok, [](auto& f) {
                    f.PropertyValue = std::make_shared<const LumiqServerApi::Common::PropertyValue>(
                        LumiqServerApi::Common::PropertyValue::Fields{std::nullopt, "1/250", false, true});
                });
            case LumiqServerApi::Abstraction::Enum::CmdType::VolumeList:
                return Answer<VolumeListResponse>(request, CmdResultType::Ok, [](auto& f) {
                    f.VolumeList = std::make_shared<const VolumeInfoList>(VolumeInfoList{
                        std::make_shared<const VolumeInfo>(VolumeInfo::Fields{"SD1", 64, 32})});
                });
            case LumiqServerApi::Abstraction::Enum::CmdType::PowerZoomPosition:
                return Answer<PowerZoomPositionResponse>(request, CmdResultType::Ok, [](auto& f) {
                    f.PowerZoomMinPosition = 1;
                    f.PowerZoomMaxPosition = 90;
                    f.PowerZoomCurPosition = 45;
                });
            case LumiqServerApi::Abstraction::Enum::CmdType::Open:
                return Answer<OpenCmdResponse>(request, CmdResultType::Error,
                                               [](auto& f) { f.Message = "EDSDK is not initialized."; });
            case LumiqServerApi::Abstraction::Enum::CmdType::Rescan:
                return Answer<RescanCmdResponse>(request, CmdResultType::Error,
                                                 [](auto& f) { f.Message = ""; });
            default:
                return Answer<InfoCmdResponse>(request, CmdResultType::Ok);
        }
    };
    ASSERT_TRUE(console.RunToEnd(
        "info\nproperty_desc Tv 1\npzenabled\nproperty_get Tv\nvolumelist\npzpos\nopen\nrescan\necho\n"));
    EXPECT_EQ(console.Lines(),
              (std::vector<std::string>{
                  "[INF] Info result:\n[]",
                  "[INF] Command info executed with result: Ok",
                  "[INF] Property_Desc result:\n[\n  [\n    1,\n    \"a\"\n  ]\n]",
                  "[INF] Command property_desc Tv 1 executed with result: Ok",
                  "[INF] Power zoom is enabled",
                  "[INF] Command pzenabled executed with result: Ok",
                  // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one message split over two literals
                  "[INF] Property_Get result:\n{\n  \"ValueInt\": null,\n  \"ValueStr\": \"1/250\",\n"
                  "  \"isValueIntSet\": false,\n  \"isValueStrSet\": true\n}",
                  "[INF] Command property_get Tv executed with result: Ok",
                  "[INF] VolumeList result:\n[\n  {\n    \"Name\": \"SD1\",\n    \"Size\": 64,\n"
                  "    \"FreeSpace\": 32\n  }\n]",
                  "[INF] Command volumelist executed with result: Ok",
                  "[INF] Power zoom position - Min: 1, Max: 90, Current: 45",
                  "[INF] Command pzpos executed with result: Ok",
                  "[INF] Command open executed with result: Error",
                  "[INF] Command rescan executed with result: Error",
                  "[ERR] Received response of type InfoCmdResponse, expected EchoCmdResponse",
                  "[INF] Command echo executed with result: Ok",
                  std::string(kClosed),
              }));
    EXPECT_EQ(console.CountOf("Command open failed with message:\nEDSDK is not initialized."), 1U);
    EXPECT_EQ(console.CountOf("Command rescan failed with message:\n"), 0U);
}

// A command that throws, a cancellation that is not the console's stop and an over-long line each cost
// only their own line.
// The start line is the console's start-up: written before the start returns, while the console then
// waits for its first line on a thread of its own.
TEST(InterActiveLoopTest, TheStartLineIsWrittenBeforeTheStartReturns) {
    InterActiveConsoleHarness console;
    console.Start();
    EXPECT_EQ(console.CountOf("Starting Interactive Console..."), 1U);
    EXPECT_TRUE(console.Service()->IsRunning());
    console.CloseInput();
    ASSERT_TRUE(console.WaitForEnd());
    EXPECT_EQ(console.CountOf("Starting Interactive Console..."), 1U);
}

TEST(InterActiveLoopTest, AFailedCommandOrAnOverLongLineIsLoggedAndTheLoopGoesOn) {
    InterActiveConsoleHarness console;
    Lumiq::Coord::CancellationTokenSource other;
    other.Cancel();
    console.Commands()->respond =
        [&](const IMessage& request,
            const Lumiq::Coord::CancellationToken&) -> std::shared_ptr<const ICommandResponse> {
        if (request.Cmd() == LumiqServerApi::Abstraction::Enum::CmdType::Rescan) {
            throw std::runtime_error("pipeline broke");
        }
        if (request.Cmd() == LumiqServerApi::Abstraction::Enum::CmdType::Info) {
            throw Lumiq::Coord::OperationCanceledException(other.Token());
        }
        return nullptr;
    };
    const std::string huge(Utils::TextLineReader::kMaxLineBytes + 10, 'x');
    ASSERT_TRUE(console.RunToEnd("rescan\ninfo\n" + huge + "\nstart\n"));
    const std::vector<std::string> lines = console.Lines();
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[0], "[ERR] Command rescan failed. +ex");
    EXPECT_EQ(lines[1], "[ERR] Command info failed. +ex");
    EXPECT_EQ(lines[2], "[ERR] Skipped a console line longer than 1048576 bytes. +ex");
    EXPECT_EQ(lines[3], kClosed);
    ASSERT_EQ(console.Commands()->Requests().size(), 3U);
    EXPECT_NE(console.Commands()->Requests()[2].find(R"("Cmd":"start_cmd")"), std::string::npos);
}

// The stop ends the console whether it waits for a line or for a running command; neither is a failure.
TEST(InterActiveLoopTest, TheStopEndsAWaitingReadAndARunningCommand) {
    for (const bool duringCommand : {false, true}) {
        SCOPED_TRACE(duringCommand ? "during a command" : "waiting for a line");
        InterActiveConsoleHarness console;
        Lumiq::Testing::Gate entered;
        console.Commands()->respond =
            [&](const IMessage&,
                const Lumiq::Coord::CancellationToken& token) -> std::shared_ptr<const ICommandResponse> {
            entered.Open();
            Lumiq::Coord::Completion<void>().Wait(token);
            return nullptr;
        };
        console.Start();
        if (duringCommand) {
            console.Type("start\n");
            ASSERT_TRUE(entered.Wait());
        }
        console.Stop();
        ASSERT_TRUE(console.WaitForEnd());
        EXPECT_EQ(console.Lines(),
                  (std::vector<std::string>{"[INF] Stopping signal received, exiting Interactive Console."}));
        EXPECT_NO_THROW(console.Service()->ExecuteTask().Wait(Lumiq::Coord::CancellationToken::None()));
    }
}

}  // namespace
}  // namespace Lumiqhost::InterActive
