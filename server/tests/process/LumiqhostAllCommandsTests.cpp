// Every request type of the socket protocol sent to the built Lumiqhost (ServerOnly) by a real socket
// client over one simulated camera with a power zoom; every reply read strictly as its own response
// type, with the request's ids, and its payload checked against the simulated world.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>

#include "protocol/abstraction/enum/CameraStateType.hpp"
#include "protocol/abstraction/enum/CmdResultType.hpp"
#include "protocol/abstraction/enum/NotificationType.hpp"
#include "protocol/response/CamServerVersionResponse.hpp"
#include "protocol/response/CloseCmdResponse.hpp"
#include "protocol/response/EchoCmdResponse.hpp"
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
#include "protocol/response/SetResponse.hpp"
#include "protocol/response/SetupUnhandledDirPathResponse.hpp"
#include "protocol/response/StartCmdResponse.hpp"
#include "protocol/response/StopCmdResponse.hpp"
#include "protocol/response/TakeCmdResponse.hpp"
#include "protocol/response/VolumeFormatResponse.hpp"
#include "protocol/response/VolumeListResponse.hpp"
#include "server/tests/process/LumiqhostRig.hpp"
#include "testing/TextFiles.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost {
namespace {

namespace fs = std::filesystem;
using namespace LumiqServerApi::Response;
using LumiqServerApi::Abstraction::Enum::CameraStateType;
using LumiqServerApi::Abstraction::Enum::CmdResultType;
using LumiqServerApi::Abstraction::Enum::NotificationType;

// The test reads several of these values back: the description, port, body id, card label, zoom
// range and the .JPG extension. Change one here and the matching check below has to change with
// it.
constexpr const char* kOneZoomCamera = R"({
  "version": 1,
  "models": {"A": {"description": "SIM Camera A",
                   "shutter": {"capture_ms": 50, "busy_after_shot_ms": 0},
                   "outputs": {"jpeg": {"ext": ".JPG", "width": 320, "height": 240}},
                   "evf": {"width": 320, "height": 240, "fps": 0, "warmup_ms": 0},
                   "power_zoom": {"min": 0, "max": 100, "start": 0, "units_per_s": 400}}},
  "cameras": [{"model": "A", "port": "sim-usb:001:004", "body_id": "SIM000000001",
               "cards": [{"label": "SD1"}]}]
})";

// The response's verdict and message, so that a failure shows the server's trace.
template <class R>
void ExpectOk(const std::shared_ptr<R>& reply) {
    // Leaves only this helper, not the test that called it, and keeps the next line from reading
    // through a null reply.
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->CmdResult(), CmdResultType::Ok) << reply->Message().value_or("");
}

// Walks through one whole session in a single test because the requests build on each other: the
// SDK is started before the scan, the scan gives the id that later requests carry, and the camera
// is opened before its properties, live view, zoom, volumes and shutter are used. Closing,
// stopping and quitting come last. The type given to Ask is the response type that the reply must
// be read as.
TEST(LumiqhostAllCommandsTest, EveryRequestTypeIsAnsweredByItsOwnResponseType) {
    LumiqhostRig rig({.Scenario = kOneZoomCamera});

    const auto echo = rig.Ask<EchoCmdResponse>("echo_cmd");
    ExpectOk(echo);
    const auto version = rig.Ask<CamServerVersionResponse>("cam_server_version");
    ExpectOk(version);
    EXPECT_EQ(version->EdsdkVersion(), std::optional<std::string>("0.1.0"));
    // A full SHA-1 hash is 40 lower-case hex digits. A missing value becomes an empty string,
    // which does not match.
    EXPECT_TRUE(std::regex_match(version->GitSha().value_or(""), std::regex("[0-9a-f]{40}")));

    ExpectOk(rig.Ask<StartCmdResponse>("start_cmd"));
    // A second start must be refused with a clear message while the first one stays in force; the
    // requests that follow still work.
    const auto again = rig.Ask<StartCmdResponse>("start_cmd");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->CmdResult(), CmdResultType::Error);
    EXPECT_EQ(again->Message(), std::optional<std::string>("EDSDK is already initialized."));

    // The extra members begin with a comma because they continue a JSON object that has already
    // been started.
    const auto notifications = rig.Ask<NotificationsCmdResponse>("notifications_cmd", R"(,"Enabled":true)");
    ExpectOk(notifications);
    EXPECT_TRUE(notifications->Enabled());
    ASSERT_NE(notifications->SupportedNotifications(), nullptr);
    EXPECT_EQ(*notifications->SupportedNotifications(), std::vector{NotificationType::CameraRemoved});

    const auto rescan = rig.Ask<RescanCmdResponse>("rescan_cmd");
    ExpectOk(rescan);
    ASSERT_EQ(rescan->CameraInfo()->size(), 1U);
    const auto& found = *rescan->CameraInfo()->front();
    EXPECT_EQ(found.Camera()->CameraId(), 0U);
    EXPECT_FALSE(found.Camera()->Invalidated());
    EXPECT_EQ(found.CameraDescription(), std::optional<std::string>("SIM Camera A"));
    EXPECT_EQ(found.CameraPort(), std::optional<std::string>("sim-usb:001:004"));
    EXPECT_EQ(found.CameraState(), CameraStateType::Detected);
    // Before the camera is opened the body id is present but empty; info_cmd below finds the real
    // one after open_cmd.
    EXPECT_EQ(found.CameraBodyIdentification(), std::optional<std::string>(""));
    // The service id is known only from the scan, so this fragment cannot be a constant. The
    // requests that address the camera reuse it.
    const std::string camera =
        R"(,"Camera":{"CameraId":0,"ServiceId":)" + std::to_string(found.Camera()->ServiceId()) + "}";

    ExpectOk(rig.Ask<OpenCmdResponse>("open_cmd", camera));
    const auto info = rig.Ask<InfoCmdResponse>("info_cmd");
    ExpectOk(info);
    ASSERT_EQ(info->CameraInfo()->size(), 1U);
    // Opening changes the state but not the identity: the id from the scan must still name the
    // same camera.
    EXPECT_EQ(info->CameraInfo()->front()->Camera()->ServiceId(), found.Camera()->ServiceId());
    EXPECT_EQ(info->CameraInfo()->front()->CameraState(), CameraStateType::Opened);
    EXPECT_EQ(info->CameraInfo()->front()->CameraBodyIdentification(),
              std::optional<std::string>("SIM000000001"));

    // A value the camera allows, other than the current one, written and read back with its name.
    const auto before = rig.Ask<PropertyGetResponse>("property_get", camera + R"(,"PropertyId":"ISOSpeed")");
    ExpectOk(before);
    ASSERT_NE(before->PropertyValue(), nullptr);
    EXPECT_EQ(before->PropertyValue()->IsValueIntSet(), std::optional<bool>(true));
    const auto desc = rig.Ask<PropertyDescResponse>("property_desc", camera + R"(,"PropertyId":"ISOSpeed")");
    ExpectOk(desc);
    ASSERT_NE(desc->PropertyDescription(), nullptr);
    const auto& allowed = *desc->PropertyDescription();
    // Looks for a value that differs from the current one, since writing the same value again
    // would prove nothing. The cast brings the number to the 64-bit type that ValueInt holds.
    const auto other = std::find_if(allowed.begin(), allowed.end(), [&before](const auto& pair) {
        return static_cast<std::int64_t>(pair.IntegralValue) != before->PropertyValue()->ValueInt();
    });
    // Has to stop the test here, because the end iterator must not be dereferenced below.
    ASSERT_NE(other, allowed.end()) << "the camera allows a single ISO speed";
    // A missing name is treated like ERR_UNKNOWN, so the chosen value must have a real name to
    // compare after the read-back.
    EXPECT_NE(other->StringValue.value_or("ERR_UNKNOWN"), "ERR_UNKNOWN");
    const std::string value = std::to_string(other->IntegralValue);
    ExpectOk(rig.Ask<PropertySetResponse>(
        "property_set", camera + R"(,"PropertyId":"ISOSpeed","PropertyValue":{"ValueInt":)" + value +
                            R"(,"isValueIntSet":true})"));
    const auto after = rig.Ask<PropertyGetResponse>("property_get", camera + R"(,"PropertyId":"ISOSpeed")");
    ExpectOk(after);
    ASSERT_NE(after->PropertyValue(), nullptr);
    // Number and name are checked separately, against the same entry of the description that the
    // value was taken from.
    EXPECT_EQ(after->PropertyValue()->ValueInt(), std::optional<std::int64_t>(other->IntegralValue));
    EXPECT_EQ(after->PropertyValue()->ValueStr(), other->StringValue);

    ExpectOk(rig.Ask<SetResponse>("set", camera + R"(,"Key":"focus","VStr":"auto")"));
    // Live view is opened before the lv_ requests and stays open until lv_close, after the zoom
    // checks.
    ExpectOk(rig.Ask<LvOpenResponse>("lv_open", camera));
    ExpectOk(rig.Ask<SetResponse>("set", camera + R"(,"Key":"lv_focus","VStr":"auto")"));
    const fs::path liveView = rig.Folder() / "lv";
    ExpectOk(rig.Ask<LvPictureResponse>(
        "lv_picture", camera + R"(,"Path":)" + QuotedPath(liveView) + R"(,"File":"frame.jpg")"));
    const std::string jpeg = Lumiq::Testing::ReadText(liveView / "frame.jpg");
    // Also guards the checks below: with fewer than two bytes, size() - 2 would wrap around.
    ASSERT_GT(jpeg.size(), 4U);
    // A JPEG begins with the bytes FF D8 FF and ends with FF D9, so a file that was cut off fails
    // on the second check.
    EXPECT_EQ(jpeg.substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");

    // The position is given in the coordinates that the first live-view image reported.
    ExpectOk(rig.Ask<SetResponse>("set", camera + R"(,"Key":"lv_position","VX1":0.25,"VY1":0.75)"));
    const auto zoom = rig.Ask<PowerZoomIsEnabledResponse>("powerzoom_is_enabled", camera);
    ExpectOk(zoom);
    EXPECT_TRUE(zoom->IsEnabled());
    ExpectOk(
        rig.Ask<PowerZoomDriveResponse>("powerzoom_drive", camera + R"(,"PowerZoomDrive":"LimitOffTele")"));
    ExpectOk(rig.Ask<PowerZoomDriveResponse>("powerzoom_drive", camera + R"(,"PowerZoomDrive":"Stop")"));
    // Only the limits are compared, as set in the scenario. Where the zoom came to rest depends on
    // the time between the drive and the stop request.
    const auto position = rig.Ask<PowerZoomPositionResponse>("powerzoom_position", camera);
    ExpectOk(position);
    EXPECT_EQ(position->PowerZoomMinPosition(), 0U);
    EXPECT_EQ(position->PowerZoomMaxPosition(), 100U);
    ExpectOk(rig.Ask<LvCloseResponse>("lv_close", camera));

    const auto volumes = rig.Ask<VolumeListResponse>("volume_list", camera);
    ExpectOk(volumes);
    ASSERT_NE(volumes->VolumeList(), nullptr);
    ASSERT_EQ(volumes->VolumeList()->size(), 1U);
    EXPECT_EQ(volumes->VolumeList()->front()->Name(), std::optional<std::string>("SD1"));
    EXPECT_GT(volumes->VolumeList()->front()->Size(), 0U);
    // The volume is addressed by its name, which is the card label from the scenario.
    ExpectOk(rig.Ask<VolumeFormatResponse>("volume_format", camera + R"(,"VolumeName":"SD1")"));

    const fs::path unhandled = rig.Folder() / "unhandled";
    // Created by the test before the request names it, unlike the "lv" and "shots" folders, which
    // the test does not create.
    fs::create_directories(unhandled);
    const auto setup = rig.Ask<SetupUnhandledDirPathResponse>(
        "setup_unhandled_dir_path", camera + R"(,"DirPath":)" + QuotedPath(unhandled));
    ExpectOk(setup);
    EXPECT_EQ(setup->Message(), std::optional<std::string>(""));

    const fs::path shots = rig.Folder() / "shots";
    ExpectOk(rig.Ask<TakeCmdResponse>(
        "take_cmd", camera + R"(,"Path":)" + QuotedPath(shots) + R"(,"File":"first","ImageType":"Picture")"));
    // The reply to take_cmd does not wait for the file, so the test polls for it before it closes
    // the camera. The request gave only "first"; the extension comes from the camera's output.
    EXPECT_TRUE(Lumiq::Testing::WaitUntil([&shots] { return fs::exists(shots / "first.JPG"); }));

    ExpectOk(rig.Ask<CloseCmdResponse>("close_cmd", camera));
    const auto stop = rig.Ask<StopCmdResponse>("stop_cmd", "", std::chrono::seconds(30));
    ExpectOk(stop);
    EXPECT_EQ(stop->Message(), std::optional<std::string>("EDSDK terminated successfully."));

    const auto status = rig.Quit();
    // An empty status has no exit code to check, so the test ends here in that case.
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->ExitedWith(0));
    const auto lines = rig.Process().Lines();
    // Exactly one such line is expected, so both a missing and a repeated shutdown message fail.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("Application is stopping due to cancellation.") !=
                                       std::string::npos;
                            }),
              1);
    // Checked after the process has ended, when no more files can arrive. Comparing the whole set
    // also catches a leftover or a second file beside the picture.
    EXPECT_EQ(Lumiq::Testing::FileNames(shots), std::set<std::string>{"first.JPG"});
}

}  // namespace
}  // namespace Lumiqhost
