// The handlers' edge cases and the client's folder and file names, through the executor over the camera
// layer on the simulator.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/common/Camera.hpp"
#include "protocol/request/InfoCmdRequest.hpp"
#include "protocol/request/LvOpenRequest.hpp"
#include "protocol/request/OpenCmdRequest.hpp"
#include "protocol/request/RescanCmdRequest.hpp"
#include "protocol/response/InfoCmdResponse.hpp"
#include "server/tests/sim/HandlerSimRig.hpp"
#include "testing/TextFiles.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::Command {
namespace {

namespace fs = std::filesystem;
using Canon::State::CameraListItem;
using LumiqServerApi::Abstraction::IMessage;
using LumiqServerApi::Abstraction::Enum::CameraStateType;
using LumiqServerApi::Abstraction::Enum::CmdResultType;
using namespace LumiqServerApi::Request;

// Two table-driven suites send one request per row through a fresh HandlerSimRig and then look at
// what it left behind. The edge cases arrange a situation, snapshot the camera list and the clock,
// run the request and hand the snapshot to the row's check. The path cases seed the camera's
// next-image settings, so that a refusal can be shown to change nothing, and otherwise wait for a
// file in the expected folder. Rows hold functions rather than finished requests, because service
// ids and absolute paths are known only once the rig runs.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// ---- the edge cases of the handlers ----

// What the test saw before the request: the camera list and the wall clock.
struct Before {
    // Shared ownership keeps the old list readable after a failed rescan has taken it from the
    // rig.
    std::shared_ptr<Canon::State::CameraList> list;
    // The lower bound for the time in a default live-view file name.
    std::int64_t ms = 0;
};

// One row, used in the order faults, opened, arrange, request, check. Only `arrange` may be empty;
// the test calls the other two functions without asking.
struct EdgeCase {
    const char* name;
    // A JSON array in force from the start, so it also meets the rescan and the opens of the
    // setup. A fault meant only for the request is added by `arrange` instead.
    const char* faults;
    std::size_t opened;  // cameras opened before the arrangement
    std::function<void(HandlerSimRig&)> arrange;
    std::function<std::shared_ptr<const IMessage>(HandlerSimRig&)> request;
    CmdResultType result;
    // An empty text is found in every message, so such a row checks the result alone.
    const char* message;  // a part of the answer's message
    std::function<void(HandlerSimRig&, const Before&)> check;
};

class HandlerEdgeCaseSimTest : public testing::TestWithParam<EdgeCase> {};

TEST_P(HandlerEdgeCaseSimTest, AnswersAndLeavesTheCameraModelAsTheHandlersSay) {
    const EdgeCase& row = GetParam();
    HandlerSimRig rig;
    rig.Start(HandlerSimRig::Scenario(row.faults));
    rig.StartRescanOpen(row.opened);
    if (row.arrange) {
        row.arrange(rig);
    }
    // Taken after the arrangement and right before the request, so a difference found later comes
    // from the request or from what followed it.
    const Before before{rig.List(), NowMs()};
    // The temporary shared pointer lives to the end of the full expression, which keeps the
    // request alive while it runs.
    const auto response = rig.Run(*row.request(rig));
    ASSERT_NE(response, nullptr);
    // The number the rows' requests must carry; opening the live view beforehand uses 6, so the
    // two answers cannot be confused.
    EXPECT_EQ(response->ClientSeqId(), 7);
    EXPECT_EQ(response->CmdResult(), row.result) << response->Message().value_or("");
    EXPECT_NE(response->Message().value_or("").find(row.message), std::string::npos)
        << response->Message().value_or("");
    row.check(rig, before);
}

std::shared_ptr<const IMessage> OpenOf(HandlerSimRig& rig, std::uint32_t id) {
    return std::make_shared<OpenCmdRequest>(OpenCmdRequest::Fields{"c", 7, std::nullopt, rig.Cam(id)});
}

std::string AnswerOf(HandlerSimRig& rig, const IMessage& request) {
    return rig.Run(request)->Message().value_or("<none>");
}

// Starts camera 0's live view, as lv_picture needs.
void OpenLiveView(HandlerSimRig& rig) {
    // A failed ASSERT leaves only this function. A caller that must stop as well has to wrap the
    // call in ASSERT_NO_FATAL_FAILURE, as the path test does.
    ASSERT_EQ(rig.Run(LvOpenRequest({"c", 6, std::nullopt, rig.Cam(0)}))->CmdResult(), CmdResultType::Ok);
}

// Expects exactly one picture in the default folder, named after the time it was made, between the
// snapshot and now.
void ExpectDefaultLiveViewPicture(HandlerSimRig& rig, const Before& before) {
    const auto camera = rig.Camera(0);
    const fs::path folder = rig.Work() / ("cam_lv_" + std::to_string(camera->ServiceId()) + "_0");
    const auto files = HandlerSimRig::FilesIn(folder);
    ASSERT_EQ(files.size(), 1u) << folder;
    const std::string& name = files[0];
    ASSERT_TRUE(name.starts_with("lv_") && name.ends_with(".jpg")) << name;
    // Cuts off "lv_" (3 characters) and ".jpg" (4): of the 20 characters of lv_1700000000000.jpg,
    // the 13 digits from position 3 remain.
    const std::int64_t ms = std::stoll(name.substr(3, name.size() - 7));
    EXPECT_GE(ms, before.ms);
    EXPECT_LE(ms, NowMs());
    // FF D8 is the marker every JPEG file begins with.
    EXPECT_TRUE(Lumiq::Testing::ReadText(folder / name).starts_with("\xFF\xD8")) << "not a JPEG";
}

// Each row's check looks past the answer, at the camera's state, the list and the calls that
// reached the simulator, since a right message alone would not show that nothing else happened.
const EdgeCase kEdgeCases[] = {
    {"UnpluggedCameraOfTheCurrentListIsNotOpenedAgain", "[]", 1,
     [](HandlerSimRig& rig) {
         rig.Control(R"({"action": "unplug", "camera": 0})");
         // The shutdown event invalidates the camera first and marks it Removed after.
         ASSERT_TRUE(Lumiq::Testing::WaitUntil(
             [&rig] {
                 // Both conditions are needed: a request sent between the two steps would meet a
                 // camera that is invalidated but not yet Removed.
                 const auto camera = rig.Camera(0);
                 return camera->Invalidated() &&
                        camera->CameraState() == Canon::State::CameraListItem::CameraStateType::Removed;
             },
             Lumiqhost::Canon::Testing::CameraSimHarness::kBound));
     },
     [](HandlerSimRig& rig) { return OpenOf(rig, 0); }, CmdResultType::Error,
     "Camera is invalidated. Please rescan cameras before opening.",
     [](HandlerSimRig& rig, const Before& before) {
         EXPECT_EQ(rig.List(), before.list);  // still the current list
         // The one call is the arrangement's own open, so the refused one did not reach the SDK.
         // This has to be counted before the other camera is opened below.
         EXPECT_EQ(rig.CallCount("EdsOpenSession"), 1u);
         EXPECT_EQ(AnswerOf(rig, Take(rig.Cam(0), "shots", "p")),
                   "Camera is not opened. Current state: Removed.");
         // No shutter command went out for the refused take.
         EXPECT_EQ(rig.CallCount("EdsSendCommand"), 0u);
         // The other camera of the list still opens.
         EXPECT_EQ(rig.Run(*OpenOf(rig, 1))->CmdResult(), CmdResultType::Ok);
     }},
    {"FailedRescanLeavesNoList", "[]", 1,
     [](HandlerSimRig& rig) {
         // Added only now because the rig's first rescan must succeed: the row needs an old list
         // that can be invalidated.
         rig.Control(
             R"({"action": "add_fault", "fault": {"fn": "EdsGetCameraList", "error": "EDS_ERR_DEVICE_NOT_FOUND"}})");
     },
     [](HandlerSimRig&) {
         return std::make_shared<RescanCmdRequest>(RescanCmdRequest::Fields{"c", 7, std::nullopt});
     },
     CmdResultType::Error, "EDS_ERR_DEVICE_NOT_FOUND",
     [](HandlerSimRig& rig, const Before& before) {
         EXPECT_EQ(rig.List(), nullptr);
         // The rig has dropped this list; a holder of the old pointer can tell from the flag that
         // it is out of date.
         EXPECT_TRUE(before.list->Invalidated());
         EXPECT_EQ(AnswerOf(rig, InfoCmdRequest({"c", 8, std::nullopt})),
                   "EDSDK is initialized but camera list is not available. Please rescan cameras.");
         // Built by hand from the old list's service id, like a client still naming a camera from
         // before the failed rescan.
         const auto old = std::make_shared<LumiqServerApi::Common::Camera>(
             LumiqServerApi::Common::Camera::Fields{0, false, before.list->ServiceId()});
         EXPECT_EQ(AnswerOf(rig, OpenCmdRequest({"c", 9, std::nullopt, old})),
                   "Camera not found in the camera list. Please rescan cameras.");
         // Once the fault is gone a rescan makes a new list.
         rig.Control(R"({"action": "clear_faults"})");
         EXPECT_EQ(rig.Run(RescanCmdRequest({"c", 10, std::nullopt}))->CmdResult(), CmdResultType::Ok);
         // Fatal, because the count below dereferences the list.
         ASSERT_NE(rig.List(), nullptr);
         EXPECT_EQ(rig.List()->Count(), 2u);
     }},
    {"FailedOpenLeavesTheCameraDetected",
     R"([{"fn": "EdsOpenSession", "camera": 0, "error": "EDS_ERR_COMM_PORT_IS_IN_USE"}])", 0, nullptr,
     [](HandlerSimRig& rig) { return OpenOf(rig, 0); }, CmdResultType::Error, "EDS_ERR_COMM_PORT_IS_IN_USE",
     [](HandlerSimRig& rig, const Before&) {
         // No camera was opened beforehand, so the request's open is the first and the state must
         // be what it was before the attempt.
         EXPECT_EQ(rig.Camera(0)->CameraState(), CameraStateType::Detected);
         EXPECT_EQ(AnswerOf(rig, Take(rig.Cam(0), "shots", "p")),
                   "Camera is not opened. Current state: Detected.");
         EXPECT_EQ(rig.CallCount("EdsSendCommand"), 0u);
     }},
    {"LiveViewPictureWithoutPathOrFileGoesToTheDefaults", "[]", 1, OpenLiveView,
     [](HandlerSimRig& rig) {
         // Both are left out here; the next row sends blanks instead and expects the same
         // defaults.
         return std::make_shared<LvPictureRequest>(LvPicture(rig.Cam(0), std::nullopt, std::nullopt));
     },
     CmdResultType::Ok, "", ExpectDefaultLiveViewPicture},
    {"LiveViewPictureWithBlankPathAndFileGoesToTheDefaults", "[]", 1, OpenLiveView,
     [](HandlerSimRig& rig) { return std::make_shared<LvPictureRequest>(LvPicture(rig.Cam(0), "  ", "\t")); },
     CmdResultType::Ok, "", ExpectDefaultLiveViewPicture},
    {"LiveViewFolderThatCannotBeMadeIsAnsweredAndLogged", "[]", 1,
     [](HandlerSimRig& rig) {
         // The live view has to be running first, so that the folder is the only thing left to
         // fail.
         OpenLiveView(rig);
         // A regular file where the path needs a folder, so creating plain.txt/sub fails with "Not
         // a directory" whatever the user's rights.
         std::ofstream(rig.Work() / "plain.txt") << "x";
     },
     [](HandlerSimRig& rig) {
         return std::make_shared<LvPictureRequest>(LvPicture(rig.Cam(0), "plain.txt/sub", "lv.jpg"));
     },
     CmdResultType::Error, "Failed to create directory plain.txt/sub: Not a directory",
     [](HandlerSimRig& rig, const Before&) {
         // Exactly one log line, which names the camera as well; the client's answer does not have
         // to.
         EXPECT_EQ(rig.Logged("Failed to create directory plain.txt/sub for camera CameraId: 0 ServiceId: " +
                              std::to_string(rig.List()->ServiceId())),
                   1u);
         // The folder is tried before the picture is fetched, so its failure costs no download.
         EXPECT_EQ(rig.CallCount("EdsDownloadEvfImage"), 0u);
     }},
};

// The row's name becomes the test's name, so it must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(EdgeCases, HandlerEdgeCaseSimTest, testing::ValuesIn(kEdgeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the client's folder and file names ----

struct PathCase {
    const char* name;
    std::function<std::shared_ptr<const IMessage>(HandlerSimRig&)> request;
    CmdResultType result;
    const char* message;  // the exact answer; none: the camera operation's trace
    // Afterwards: `folder` (relative to the working folder, or below "<root>") holds `file` (any one file
    // when empty); none when nothing lands.
    const char* folder;
    const char* file;
    // Shows which unhandled-files folder is in force after the answer, by letting a picture arrive
    // that no take asked for.
    bool shootAfter;                  // a shot of the camera's own shutter follows the answer
    // Mostly what a name would become if it were cut off at its NUL, plus folders a request might
    // make before refusing.
    std::vector<const char*> absent;  // paths below the working folder that nothing made
};

// Appends the NUL as a character, so Nul("x", "y") is three characters long. A literal "x\0y"
// turned into a string would end after the x.
std::string Nul(const char* before, const char* after) {
    return std::string(before) + '\0' + after;
}

// The folder of `PathCase::folder` that stands for the default unhandled-files folder of camera 0.
const char* const kDefaultUnhandled = "<default-unhandled>";

// Skips the seven characters of "<root>/", so "<root>/abs/x" gives abs/x below the parent of the
// working folder. The slash is required: a bare "<root>" is too short for the substr and would
// throw.
fs::path Resolve(const HandlerSimRig& rig, const std::string& text) {
    const fs::path root = rig.Work().parent_path();
    return text.starts_with("<root>") ? root / text.substr(7) : rig.Work() / text;
}

class ClientPathSimTest : public testing::TestWithParam<PathCase> {};

TEST_P(ClientPathSimTest, RefusesANulBeforeAnythingChangesAndJoinsTheRestAsWritten) {
    const PathCase& row = GetParam();
    HandlerSimRig rig;
    rig.Start();
    rig.StartRescanOpen(1);
    // Done for every row, so takes and folder changes run with the live view open too.
    ASSERT_NO_FATAL_FAILURE(OpenLiveView(rig));
    // The folder that "d" followed by a NUL would name if it were cut short. As it exists, the
    // refusal cannot be put down to a missing folder.
    fs::create_directories(rig.Work() / "d");
    fs::create_directories(Resolve(rig, "<root>/abs"));
    // Gives the DirPathRegularFile row a path that exists but is no folder.
    std::ofstream(rig.Work() / "plain.txt") << "x";
    // An earlier take's settings, which a refusal must leave as they are.
    const auto camera = rig.Camera(0);
    // Values unlike one another, so that a reset or swapped field would show in the comparison
    // below.
    camera->UpdateNextImage([](CameraListItem::NextImageSettings& next) {
        next.NextImageFile = "old";
        next.NextImagePath = "oldpath";
        next.ExpectedFileCount = 9;
        next.FileCount = 5;
        next.NextImageCnt = 3;
    });
    // A copy taken after the seeding; it also records the state and the unhandled folder, which
    // were not seeded.
    const CameraListItem::NextImageSettings settings = camera->NextImage();
    // A baseline rather than zero, so that commands sent during the setup do not count against the
    // row.
    const std::size_t commands = rig.CallCount("EdsSendCommand");

    const auto response = rig.Run(*row.request(rig));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->CmdResult(), row.result) << response->Message().value_or("");
    if (row.message != nullptr) {
        // Unlike the edge cases' search, this is an exact match, and a missing message does not
        // equal an empty one.
        EXPECT_EQ(response->Message(), row.message);
    }
    // A refused request must leave all of these fields alone and send no command to the camera.
    if (row.result == CmdResultType::Error) {
        const CameraListItem::NextImageSettings now = camera->NextImage();
        EXPECT_EQ(now.NextImageState, settings.NextImageState);
        EXPECT_EQ(now.NextImageFile, settings.NextImageFile);
        EXPECT_EQ(now.NextImagePath, settings.NextImagePath);
        EXPECT_EQ(now.UnhandledDirPath, settings.UnhandledDirPath);
        EXPECT_EQ(now.ExpectedFileCount, settings.ExpectedFileCount);
        EXPECT_EQ(now.FileCount, settings.FileCount);
        EXPECT_EQ(now.NextImageCnt, settings.NextImageCnt);
        EXPECT_EQ(rig.CallCount("EdsSendCommand"), commands);
    }
    // Looked at before the extra shot, so files made by that shot play no part.
    for (const char* path : row.absent) {
        EXPECT_FALSE(fs::exists(rig.Work() / path)) << path;
    }
    if (row.shootAfter) {
        rig.Control(R"({"action": "shoot", "camera": 0, "count": 1})");
    }
    if (row.folder != nullptr) {
        std::string folder = row.folder;
        if (folder == kDefaultUnhandled) {
            // The folder's name holds the service id, which the table cannot know in advance.
            folder = "cam_unhandled_" + std::to_string(camera->ServiceId()) + "_0";
        }
        const fs::path where = Resolve(rig, folder);
        const auto landed = [&where, &row] {
            if (*row.file != '\0') {
                return HandlerSimRig::WaitForFiles(where, {row.file});
            }
            // The row cannot foresee the name here, so one file ending in .JPG is enough. With two
            // files the wait runs out and the check fails.
            return Lumiq::Testing::WaitUntil(
                [&where] {
                    const auto files = HandlerSimRig::FilesIn(where);
                    return files.size() == 1 && files[0].ends_with(".JPG");
                },
                Lumiqhost::Canon::Testing::CameraSimHarness::kBound);
        };
        // The folder is listed only if the check fails, and so shows what was there after the wait
        // ran out.
        EXPECT_TRUE(landed()) << where << " holds " << testing::PrintToString(HandlerSimRig::FilesIn(where));
    }
}

using MakeRequest = std::function<std::shared_ptr<const IMessage>(HandlerSimRig&)>;

// A text of the table as the request carries it: "<root>/..." becomes the absolute path below the
// test's folder.
std::optional<std::string> Text(const HandlerSimRig& rig, const std::optional<std::string>& text) {
    // A missing text stays missing, and other texts pass unchanged, so "../elsewhere" reaches the
    // handler as written.
    return text && text->starts_with("<root>") ? std::optional(Resolve(rig, *text).string()) : text;
}
MakeRequest TakeOf(const std::optional<std::string>& path, const std::optional<std::string>& file) {
    // Captures by value, because the arguments are gone by the time the test calls the function;
    // "<root>" is resolved then, when a rig exists.
    return [=](HandlerSimRig& rig) {
        return std::make_shared<TakeCmdRequest>(Take(rig.Cam(0), Text(rig, path), Text(rig, file)));
    };
}
MakeRequest LvPictureOf(const std::optional<std::string>& path, const std::optional<std::string>& file) {
    return [=](HandlerSimRig& rig) {
        return std::make_shared<LvPictureRequest>(LvPicture(rig.Cam(0), Text(rig, path), Text(rig, file)));
    };
}
MakeRequest UnhandledDirOf(const std::optional<std::string>& dirPath) {
    return [=](HandlerSimRig& rig) {
        return std::make_shared<SetupUnhandledDirPathRequest>(UnhandledDir(rig.Cam(0), Text(rig, dirPath)));
    };
}

const auto kError = CmdResultType::Error;
const auto kOk = CmdResultType::Ok;

// The refusals come first. In the refused DirPath rows a later shot must still land in the default
// folder. In the accepted rows an absolute File replaces Path, as joining with an absolute path
// does: "shots" with "<root>/abs/x" ends up in abs. A take's file gains its extension, x becoming
// x.JPG, while a live-view file is named as given.
const PathCase kPaths[] = {
    {"TakeFileWithNul",
     TakeOf("shots", Nul("x", "y")),
     kError,
     "File must not contain a NUL character.",
     nullptr,
     "",
     false,
     {"shots", "x"}},
    {"TakePathWithNul",
     TakeOf(Nul("a", "b"), "p"),
     kError,
     "Path must not contain a NUL character.",
     nullptr,
     "",
     false,
     {"a"}},
    {"LiveViewPathWithNul",
     LvPictureOf(Nul("a", "b"), "lv.jpg"),
     kError,
     "Path must not contain a NUL character.",
     nullptr,
     "",
     false,
     {"a"}},
    {"LiveViewFileWithNul",
     LvPictureOf("lv", Nul("x", "y")),
     kError,
     "File must not contain a NUL character.",
     nullptr,
     "",
     false,
     {"lv", "x"}},
    {"DirPathWithNul",
     UnhandledDirOf(Nul("d", "")),
     kError,
     "DirPath must not contain a NUL character.",
     kDefaultUnhandled,
     "",
     true,
     {}},
    {"DirPathBlank",
     UnhandledDirOf(" \t "),
     kError,
     "Directory path cannot be empty.",
     kDefaultUnhandled,
     "",
     true,
     {}},
    {"DirPathMissing",
     UnhandledDirOf(std::nullopt),
     kError,
     "Directory path cannot be empty.",
     kDefaultUnhandled,
     "",
     true,
     {}},
    {"DirPathRegularFile",
     UnhandledDirOf("plain.txt"),
     kError,
     "Directory path does not exist: plain.txt",
     kDefaultUnhandled,
     "",
     true,
     {}},
    {"DirPathOfTheParentIsUsedAsWritten",
     UnhandledDirOf("../elsewhere"),
     kOk,
     "",
     "<root>/elsewhere",
     "",
     true,
     {}},
    {"TakeAbsoluteFileWinsOverPath",
     TakeOf("shots", "<root>/abs/x"),
     kOk,
     nullptr,
     "<root>/abs",
     "x.JPG",
     false,
     {}},
    {"TakePathOfTheParent",
     TakeOf("../elsewhere", "p"),
     kOk,
     nullptr,
     "<root>/elsewhere",
     "p.JPG",
     false,
     {}},
    {"LiveViewAbsoluteFileWinsOverPath",
     LvPictureOf("lv", "<root>/abs/lv.jpg"),
     kOk,
     nullptr,
     "<root>/abs",
     "lv.jpg",
     false,
     {}},
    {"LiveViewPathOfTheParent",
     LvPictureOf("../elsewhere", "lv.jpg"),
     kOk,
     nullptr,
     "<root>/elsewhere",
     "lv.jpg",
     false,
     {}},
};

INSTANTIATE_TEST_SUITE_P(Paths, ClientPathSimTest, testing::ValuesIn(kPaths),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Lumiqhost::Command
