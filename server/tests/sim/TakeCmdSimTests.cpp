// Takes through the executor over the camera layer on the simulator: the files of each kind of take land
// under the take's names, and a movie stop that failed late is repaired after the movie's download.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/coord/Sleep.hpp"
#include "protocol/response/TakeCmdResponse.hpp"
#include "server/tests/sim/HandlerSimRig.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::Command {
namespace {

namespace fs = std::filesystem;
using Lumiqhost::Canon::Testing::CameraSimHarness;
using LumiqServerApi::Abstraction::Enum::CmdResultType;
using LumiqServerApi::Abstraction::Enum::ImageTypeType;
using LumiqServerApi::Abstraction::Enum::NextImageStateType;
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

class TakeCmdSimTest : public testing::Test {
  protected:
    void SetUp() override { rig_.Start(); }

    void ExpectHolds(const fs::path& folder, const Strings& names) const {
        EXPECT_TRUE(HandlerSimRig::WaitForFiles(folder, names))
            << folder << " holds " << testing::PrintToString(HandlerSimRig::FilesIn(folder));
    }
    void ExpectOk(const std::shared_ptr<const HandlerSimRig::Response>& response,
                  const std::string& message = "") const {
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->CmdResult(), CmdResultType::Ok) << response->Message().value_or("");
        EXPECT_EQ(response->ClientSeqId(), 7);
        if (!message.empty()) {
            EXPECT_EQ(response->Message(), message);
        }
    }
    // Waits (bounded) until `folder` holds `count` files, none of them still being written.
    bool HoldsWhole(const fs::path& folder, std::size_t count) const {
        return Lumiq::Testing::WaitUntil(
            [&] {
                const Strings files = HandlerSimRig::FilesIn(folder);
                return files.size() == count &&
                       std::none_of(files.begin(), files.end(),
                                    [](const auto& name) { return name.ends_with(".part"); });
            },
            CameraSimHarness::kBound);
    }
    // The one file of `folder` whose name ends with `extension`, or "" (the test fails) when there is not
    // exactly one.
    static std::string OnlyFileEndingWith(const fs::path& folder, const std::string& extension) {
        Strings matching;
        for (const std::string& name : HandlerSimRig::FilesIn(folder)) {
            if (name.ends_with(extension)) {
                matching.push_back(name);
            }
        }
        EXPECT_EQ(matching.size(), 1u) << testing::PrintToString(HandlerSimRig::FilesIn(folder));
        return matching.size() == 1 ? matching[0] : std::string();
    }
    fs::path DefaultUnhandled(std::size_t camera) const {
        return rig_.Work() /
               ("cam_unhandled_" + std::to_string(rig_.List()->ServiceId()) + "_" + std::to_string(camera));
    }
    std::string CameraText(std::size_t camera) const {
        return "CameraId: " + std::to_string(camera) +
               " ServiceId: " + std::to_string(rig_.List()->ServiceId());
    }

    HandlerSimRig rig_;
};

TEST_F(TakeCmdSimTest, PictureLandsAsPathSlashFileWithTheCamerasExtension) {
    rig_.StartRescanOpen(1);
    ExpectOk(rig_.Run(Take(rig_.Cam(0), "shots", "pic")));
    ExpectHolds(rig_.Work() / "shots", {"pic.JPG"});
    EXPECT_EQ(rig_.Camera(0)->NextImage().NextImageState, NextImageStateType::Empty);
    EXPECT_TRUE(HandlerSimRig::FilesIn(DefaultUnhandled(0)).empty());
}

TEST_F(TakeCmdSimTest, RawAndJpegOfOneShotThenAThirdFileGoesToTheUnhandledFolderSet) {
    rig_.StartRescanOpen(2);
    ExpectOk(rig_.Run(Take(rig_.Cam(1), "pair", "b", ImageTypeType::Picture, 2)));
    ExpectHolds(rig_.Work() / "pair", {"b.CR3", "b.JPG"});

    const fs::path unhandled = rig_.Work().parent_path() / "elsewhere";
    ExpectOk(rig_.Run(UnhandledDir(rig_.Cam(1), unhandled.string())));
    rig_.Control(R"({"action": "shoot", "camera": 1, "count": 1})");
    ASSERT_TRUE(HoldsWhole(unhandled, 2)) << testing::PrintToString(HandlerSimRig::FilesIn(unhandled));
    // The camera's own names; the take's folder keeps its two files.
    const std::string raw = OnlyFileEndingWith(unhandled, ".CR3");
    EXPECT_TRUE(raw.starts_with("IMG_")) << raw;
    EXPECT_EQ(OnlyFileEndingWith(unhandled, ".JPG"), raw.substr(0, raw.size() - 4) + ".JPG");
    EXPECT_EQ(HandlerSimRig::FilesIn(rig_.Work() / "pair"), (Strings{"b.CR3", "b.JPG"}));
}

TEST_F(TakeCmdSimTest, FastShotNamesTheExpectedThreeAndTheFourthIsUnhandled) {
    rig_.StartRescanOpen(1);
    ExpectOk(rig_.Run(Take(rig_.Cam(0), "fast", "fs", ImageTypeType::FastShot, 3)),
             "FastShot is set. No PressShutter() OK");
    rig_.Control(R"({"action": "shoot", "camera": 0, "count": 4, "interval_ms": 30})");
    ExpectHolds(rig_.Work() / "fast", {"fs_0.JPG", "fs_1.JPG", "fs_2.JPG"});
    ASSERT_TRUE(HoldsWhole(DefaultUnhandled(0), 1));
    EXPECT_TRUE(OnlyFileEndingWith(DefaultUnhandled(0), ".JPG").starts_with("IMG_"));
    EXPECT_EQ(HandlerSimRig::FilesIn(rig_.Work() / "fast").size(), 3u);
    EXPECT_EQ(rig_.CallCount("EdsSendCommand"), 0u);  // the take pressed nothing
}

TEST_F(TakeCmdSimTest, MovieOnAndOffLandTheClipWithItsProgressFile) {
    rig_.StartRescanOpen(1);
    ExpectOk(rig_.Run(Take(rig_.Cam(0), "movies", "clip", ImageTypeType::MovieOn)));
    EXPECT_EQ(rig_.Camera(0)->NextImage().NextImageState, NextImageStateType::Movie);
    Lumiq::Coord::Sleep(200ms,
                        rig_.sim.harness.Bound());  // the length of the movie, not a wait for an outcome
    ExpectOk(rig_.Run(Take(rig_.Cam(0), "movies", "clip", ImageTypeType::MovieOff)));
    ExpectHolds(rig_.Work() / "movies", {"clip.MP4", "clip.MP4.prog"});

    // The progress lines are appended by the event processing, after the reports of the transfer.
    const auto progress = [this] {
        std::ifstream in(rig_.Work() / "movies" / "clip.MP4.prog");
        Strings lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    };
    EXPECT_TRUE(Lumiq::Testing::WaitUntil([&] { return !progress().empty() && progress().back() == "100"; },
                                          CameraSimHarness::kBound))
        << testing::PrintToString(progress());
    const Strings lines = progress();
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return std::stoi(a) < std::stoi(b);
    }));
    EXPECT_EQ(rig_.Camera(0)->NextImage().NextImageState, NextImageStateType::Empty);
}

TEST_F(TakeCmdSimTest, MovieOffWhoseCapacityStepFailsIsRepairedAfterTheMoviesDownload) {
    rig_.StartRescanOpen(1);
    ExpectOk(rig_.Run(Take(rig_.Cam(0), "movies", "clip", ImageTypeType::MovieOn)));
    rig_.Control(
        R"({"action": "add_fault", "fault": {"fn": "EdsSetCapacity", "times": 1, "error": "EDS_ERR_DEVICE_BUSY"}})");
    const std::size_t capacityCalls = rig_.CallCount("EdsSetCapacity");
    ExpectOk(rig_.Run(Take(rig_.Cam(0), "movies", "clip", ImageTypeType::MovieOff)),
             "Movie recording stopped. Download in progress.");
    ExpectHolds(rig_.Work() / "movies", {"clip.MP4", "clip.MP4.prog"});
    ASSERT_TRUE(Lumiq::Testing::WaitUntil(
        [&] { return rig_.Logged("Post-download cleanup completed for camera " + CameraText(0)) == 1; },
        CameraSimHarness::kBound));

    EXPECT_EQ(rig_.Logged("MovieOff returned error at step SetSaveTo but download started for camera " +
                          CameraText(0) + ". Scheduling post-download cleanup."),
              1u);
    // The failed capacity call during the stop, then the repair after the movie's download; the save
    // target, which the stop reached, is not set again.
    EXPECT_EQ(rig_.CallCount("EdsSetCapacity"), capacityCalls + 2);
    const Strings calls = rig_.Calls();
    const auto complete = std::find(calls.rbegin(), calls.rend(), "EdsDownloadComplete").base();
    ASSERT_NE(complete, calls.begin());
    EXPECT_EQ(std::count(complete, calls.end(), "EdsSetCapacity"), 1);
    EXPECT_EQ(std::count(complete, calls.end(), "EdsSetPropertyData"), 0);
}

// A camera on a clock that moves only when told: a shot's files are announced only when the test moves
// the clock past the capture time, so the order of takes and announcements is fixed.
class TakeCmdManualClockSimTest : public TakeCmdSimTest {
  protected:
    void SetUp() override {
        std::string scenario = HandlerSimRig::Scenario(
            R"([{"fn": "EdsSendCommand", "args": {"command": 4, "param": "0x10003"}, "calls": [2],
                 "error": "EDS_ERR_DEVICE_BUSY"}])");
        const std::string head = R"({"version": 1,)";
        ASSERT_TRUE(scenario.starts_with(head));
        scenario.insert(head.size(), R"( "clock": "manual",)");
        rig_.Start(scenario);
    }
    void AnnounceDueFiles() { rig_.Control(R"({"action": "advance_clock", "ms": 1000})"); }
};

TEST_F(TakeCmdManualClockSimTest, TakeRefusedBusyRightAfterAnotherKeepsTheFirstPictureUnderItsOwnName) {
    rig_.StartRescanOpen(1);
    const fs::path shots = rig_.Work() / "shots";
    ExpectOk(rig_.Run(Take(rig_.Cam(0), "shots", "A")));
    // The camera refuses the next press while A's picture is still to be announced.
    const auto refused = rig_.Run(Take(rig_.Cam(0), "shots", "B"));
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->CmdResult(), CmdResultType::Error);
    EXPECT_NE(refused->Message().value_or("").find("EDS_ERR_DEVICE_BUSY"), std::string::npos);
    EXPECT_EQ(rig_.Camera(0)->NextImage().NextImageFile, "A");

    AnnounceDueFiles();
    ExpectHolds(shots, {"A.JPG"});
    ExpectOk(rig_.Run(Take(rig_.Cam(0), "shots", "B")));  // the retry shoots
    AnnounceDueFiles();
    ExpectHolds(shots, {"A.JPG", "B.JPG"});

    // A take under a name already on disk replaces that file, and says so.
    ExpectOk(rig_.Run(Take(rig_.Cam(0), "shots", "A")));
    AnnounceDueFiles();
    const fs::path target = fs::path("shots") / "A.JPG";
    EXPECT_TRUE(Lumiq::Testing::WaitUntil(
        [&] {
            return rig_.Logged("Download " + target.string() + ".part for camera " + CameraText(0) +
                               " replaces the existing file " + target.string()) == 1;
        },
        CameraSimHarness::kBound));
    ExpectHolds(shots, {"A.JPG", "B.JPG"});
}

}  // namespace
}  // namespace Lumiqhost::Command
