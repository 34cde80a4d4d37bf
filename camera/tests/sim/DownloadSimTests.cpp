/*
 * Runs picture and movie downloads from a simulated camera into a temporary folder and checks the
 * files, the reported result and the SDK calls made. A test sets the camera's next-image settings,
 * prepares a wait handle, triggers a file event and then waits for the completion. The handle is
 * prepared before the event, so that a quick download cannot finish unobserved. Data goes to a
 * ".part" file that takes the final name when the download succeeds, and many checks are about
 * which of the two names exists afterwards. Tests stop the rig before they count live SDK objects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "camera/testing/DownloadSimRig.hpp"
#include "testing/TextFiles.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::Canon::Events::Download {
namespace {

using Canon::Events::Download::DownloadCompletionResult;
using Canon::Events::Download::DownloadWaitHandle;
using Canon::State::CameraListItem;
using Canon::Testing::CameraSimHarness;
using Canon::Testing::DownloadSimRig;
using NextImageStateType = LumiqServerApi::Abstraction::Enum::NextImageStateType;
namespace fs = std::filesystem;

// 5 * 1024 * 1024 bytes, the largest piece requested in one call. A file of 6000000 bytes takes
// two calls, 5242880 and 757120.
constexpr std::uint64_t kChunk = 5242880;

// Waits with a bounded token, so that a completion that fails to arrive does not hang the test.
DownloadCompletionResult Await(const DownloadWaitHandle& handle) {
    const auto bound = Lumiq::Coord::CancellationTokenSource::CreateBounded(CameraSimHarness::kBound);
    return handle.Completion().Wait(bound.Token());
}

// `file` has no extension; it is taken from the camera's file name, so "take" and "IMG_0100.JPG"
// give "take.JPG". The movie and shutter tests pass 1 as `expected` and find the state Empty again
// after one file.
void Take(CameraListItem& camera, NextImageStateType state, const std::string& file, const fs::path& folder,
          int expected = 5) {
    camera.UpdateNextImage([&](CameraListItem::NextImageSettings& next) {
        next.NextImageState = state;
        next.NextImageFile = file;
        next.NextImagePath = folder.string();
        next.ExpectedFileCount = expected;
        // Starts the count afresh, since one test arms the same camera twice.
        next.FileCount = 0;
    });
}

// The name goes into the JSON unescaped, so it must not contain quotes or backslashes.
std::string FileEvent(std::uint64_t bytes, const std::string& name) {
    return R"({"action": "object_event", "camera": 0, "event": "0x208", "ref": "file", "bytes": )" +
           std::to_string(bytes) + R"(, "name": ")" + name + R"("})";
}

bool AnyMessageStartsWith(const DownloadSimRig& rig, const std::string& prefix) {
    const auto messages = rig.harness.log.Messages();
    // rfind with position 0 can match at the start only, which makes it a prefix test that does
    // not search the rest of the message.
    return std::any_of(messages.begin(), messages.end(),
                       [&](const std::string& m) { return m.rfind(prefix, 0) == 0; });
}

// One row of the table below. Rows are initialized by position, so a new or moved field has to be
// changed in all of them.
struct TransferCase {
    const char* name;
    std::uint64_t bytes;
    std::string faults;
    bool targetExistsBefore;
    // After the download: the target is the camera file whole (or, when false, absent or the old one).
    bool targetWhole;
    // Whether "take.JPG.part" is still there afterwards. It stays when a transfer breaks off, and
    // is gone after a success or when no stream could be created.
    bool partLeft;
    // The sizes requested, in order, including a request that failed. An empty file needs none.
    std::vector<std::uint64_t> sizes;
    bool success;
    // Bytes of the finished chunks. With the second chunk failing this is 5242880, although
    // `sizes` lists two requests.
    std::int64_t resultBytes;
    // Optional further checks, run before the rig is stopped; null when a row has none.
    std::function<void(DownloadSimRig&)> more;
};

class DownloadTransferSimTest : public ::testing::TestWithParam<TransferCase> {};

TEST_P(DownloadTransferSimTest, BringsTheFileWholeOrNotAtAll) {
    const TransferCase& c = GetParam();
    DownloadSimRig rig;
    // Read before Start, so that violations during start-up count as well.
    const std::uint32_t violationsBefore = rig.harness.simulator.ViolationCount();
    rig.Start(c.faults);
    const fs::path takeFolder = rig.folder.Path() / "take";
    const fs::path target = takeFolder / "take.JPG";
    if (c.targetExistsBefore) {
        fs::create_directories(takeFolder);
        // The temporary stream is closed at the end of this statement, so the old content is on
        // disk before the download begins.
        std::ofstream(target) << "old picture";
    }
    Take(*rig.Camera(), NextImageStateType::WaitForDownload, "take", takeFolder);
    auto waitHandle = rig.monitor->PrepareWaitForDownload(*rig.Camera(), std::nullopt);

    rig.Control(FileEvent(c.bytes, "IMG_0100.JPG"));
    const DownloadCompletionResult result = Await(waitHandle);

    EXPECT_EQ(result.Success, c.success);
    EXPECT_FALSE(result.WasCancelled);
    EXPECT_EQ(result.Bytes, c.resultBytes);
    // The result names the file as the camera does, not as it is stored.
    EXPECT_EQ(result.FilePath, "IMG_0100.JPG");
    EXPECT_EQ(rig.DownloadSizes(), c.sizes);
    if (c.targetWhole) {
        ASSERT_TRUE(fs::exists(target));
        EXPECT_EQ(fs::file_size(target), c.bytes);
        // Compared with == inside EXPECT_TRUE, because EXPECT_EQ would print megabytes of picture
        // data on a mismatch.
        EXPECT_TRUE(Lumiq::Testing::ReadText(target) == rig.Content("IMG_0100.JPG")) << "the bytes differ";
    } else if (c.targetExistsBefore) {
        // The row with the failing file stream gets here: the old picture must survive a download
        // that could not begin writing.
        EXPECT_EQ(Lumiq::Testing::ReadText(target), "old picture");
    } else {
        EXPECT_FALSE(fs::exists(target));
    }
    EXPECT_EQ(fs::exists(target.string() + ".part"), c.partLeft);
    if (c.more) {
        c.more(rig);
    }
    // Stopping comes first, because the rig itself holds SDK objects while it runs and the count
    // below has to reach 0.
    rig.Stop();
    EXPECT_EQ(rig.harness.simulator.LiveObjectCount(), 0);
    EXPECT_EQ(rig.harness.simulator.ViolationCount(), violationsBefore)
        << rig.harness.simulator.LastViolation();
}

const TransferCase kTransferCases[] = {
    {"ZeroBytes",
     0,
     "[]",
     false,
     true,
     false,
     {},
     true,
     0,
     [](DownloadSimRig& rig) {
         // No chunk is requested for an empty file, yet the download is completed and leaves an
         // empty target.
         EXPECT_TRUE(AnyMessageStartsWith(rig, "Download complete CamId:"));
         const auto messages = rig.harness.log.Messages();
         // Both texts are looked for in the same message, so that a size from some other line
         // cannot satisfy the check.
         EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
             return m.rfind("Download complete CamId:", 0) == 0 &&
                    m.find(" Size:0.00 MB Chunks:0 ") != std::string::npos;
         }));
     }},
    {"ExactlyOneChunk",
     kChunk,
     "[]",
     false,
     true,
     false,
     {kChunk},
     true,
     static_cast<std::int64_t>(kChunk),
     nullptr},
    {"OneByteMoreTakesTwoChunks",
     kChunk + 1,
     "[]",
     false,
     true,
     false,
     {kChunk, 1},
     true,
     static_cast<std::int64_t>(kChunk + 1),
     nullptr},
    {"SecondChunkFails",
     6000000,
     R"([{"fn": "EdsDownload", "item_call": 2, "error": "EDS_ERR_COMM_DISCONNECTED"}])",
     false,
     false,
     true,
     {kChunk, 6000000 - kChunk},
     false,
     static_cast<std::int64_t>(kChunk),
     [](DownloadSimRig& rig) {
         // A broken transfer is ended with a cancel call and must not be reported to the camera as
         // complete.
         EXPECT_EQ(rig.CallCount("EdsDownloadCancel"), 1U);
         EXPECT_EQ(rig.CallCount("EdsDownloadComplete"), 0U);
     }},
    {"SecondChunkFailsAndUnplugs",
     6000000,
     R"([{"fn": "EdsDownload", "item_call": 2, "error": "EDS_ERR_COMM_DISCONNECTED", "then": "unplug"}])",
     false,
     false,
     true,
     {kChunk, 6000000 - kChunk},
     false,
     static_cast<std::int64_t>(kChunk),
     [](DownloadSimRig& rig) {
         // The shutdown event is handled apart from the download result, so it may show up in the
         // journal later and has to be polled for.
         ASSERT_TRUE(Lumiq::Testing::WaitUntil([&] {
             const auto journal = rig.Journaled();
             return std::find(journal.begin(), journal.end(), "observe 0x301") != journal.end();
         })) << ::testing::PrintToString(rig.Journaled());
         const auto camera = rig.Camera();
         EXPECT_TRUE(camera->Invalidated());
         EXPECT_EQ(camera->CameraState(), CameraListItem::CameraStateType::Removed);
         const auto journal = rig.Journaled();
         EXPECT_EQ(std::count(journal.begin(), journal.end(), "notify kEdsStateEvent_Shutdown"), 1);
         // Compares positions in the journal. An entry that is absent yields end(), so a missing
         // notification fails here too.
         EXPECT_LT(std::find(journal.begin(), journal.end(), "notify kEdsStateEvent_Shutdown"),
                   std::find(journal.begin(), journal.end(), "observe 0x301"));
     }},
    {"CompleteFailsLeavesOnlyThePart",
     1000,
     R"([{"fn": "EdsDownloadComplete", "calls": [1], "error": "EDS_ERR_INCOMPLETE_TRANSFER"}])",
     false,
     false,
     true,
     {1000},
     false,
     1000,
     [](DownloadSimRig& rig) {
         // All 1000 bytes arrived, but the SDK refused the completion. The part is therefore not
         // renamed, and the download is cancelled.
         EXPECT_FALSE(AnyMessageStartsWith(rig, "Download complete CamId:"));
         EXPECT_EQ(rig.CallCount("EdsDownloadCancel"), 1U);
     }},
    {"AnExistingTargetIsReplacedWhole",
     7000000,
     "[]",
     true,
     true,
     false,
     {kChunk, 7000000 - kChunk},
     true,
     7000000,
     nullptr},
    {"AFailedStreamLeavesTheOldTargetUntouched",
     7000000,
     R"([{"fn": "EdsCreateFileStream", "error": "EDS_ERR_FILE_OPEN_ERROR"}])",
     true,
     false,
     false,
     {},
     false,
     0,
     [](DownloadSimRig& rig) { EXPECT_EQ(rig.CallCount("EdsDownloadCancel"), 1U); }},
};

// The row's name becomes part of the test name, so it has to be unique and consist of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, DownloadTransferSimTest, ::testing::ValuesIn(kTransferCases),
                         [](const ::testing::TestParamInfo<TransferCase>& info) { return info.param.name; });

TEST(DownloadMonitorSimTest, CancellingAllMidTransferIsACancellationNotASuccess) {
    DownloadSimRig rig;
    // Three chunks with a delay of 300 ms each leave time to cancel in the middle.
    rig.Start(R"([{"fn": "EdsDownload", "delay_ms": 300}])");
    const fs::path takeFolder = rig.folder.Path() / "take";
    Take(*rig.Camera(), NextImageStateType::WaitForDownload, "take", takeFolder);
    bool cleanupRan = false;
    // The cleanup belongs to a successful download, so a cancelled one must not run it.
    rig.monitor->SchedulePostDownloadCleanup(
        *rig.Camera(), [&](const Lumiq::Coord::CancellationToken&) { cleanupRan = true; });
    auto waitHandle = rig.monitor->PrepareWaitForDownload(*rig.Camera(), std::nullopt);

    rig.Control(FileEvent(3 * kChunk, "IMG_0200.JPG"));
    const auto bound = Lumiq::Coord::CancellationTokenSource::CreateBounded(CameraSimHarness::kBound);
    // Waiting for the start makes sure the cancellation meets a running transfer and not one still
    // to come.
    waitHandle.Started().Wait(bound.Token());
    rig.monitor->RequestCancellationAll();
    const DownloadCompletionResult result = Await(waitHandle);

    EXPECT_FALSE(result.Success);
    EXPECT_TRUE(result.WasCancelled);
    EXPECT_LT(result.Bytes, static_cast<std::int64_t>(3 * kChunk));
    EXPECT_FALSE(cleanupRan);
    EXPECT_FALSE(fs::exists(takeFolder / "take.JPG"));
    EXPECT_TRUE(fs::exists(takeFolder / "take.JPG.part"));
    // Polled, because the completion can be reported before the stream and the item are released.
    EXPECT_TRUE(
        Lumiq::Testing::WaitUntil([&] { return rig.CallCount("EdsRelease") >= 2; }));  // stream and item
    EXPECT_EQ(rig.CallCount("EdsDownloadCancel"), 1U);
    EXPECT_TRUE(rig.Logged("Download cancelled by monitor for camera CameraId: 0 ServiceId: " +
                           std::to_string(rig.Camera()->ServiceId()) + ", file take.JPG"));
    rig.Stop();
    EXPECT_EQ(rig.harness.simulator.LiveObjectCount(), 0);
}

TEST(DownloadMovieSimTest, AMovieWritesRisingProgressLinesEndingAtOneHundred) {
    DownloadSimRig rig;
    rig.Start();
    const fs::path takeFolder = rig.folder.Path() / "movie";
    Take(*rig.Camera(), NextImageStateType::Movie, "clip", takeFolder, 1);
    auto waitHandle = rig.monitor->PrepareWaitForDownload(*rig.Camera(), std::nullopt);
    // Takes three chunks: 5242880, 5242880 and 100 bytes.
    rig.Control(FileEvent(2 * kChunk + 100, "MVI_0001.MP4"));
    ASSERT_TRUE(Await(waitHandle).Success);

    const fs::path progress = takeFolder / "clip.MP4.prog";
    // The last progress line may be written after the completion is reported. The leading line
    // break in the pattern demands at least one line before the 100.
    ASSERT_TRUE(Lumiq::Testing::WaitUntil([&] {
        return fs::exists(progress) && Lumiq::Testing::ReadText(progress).ends_with("\n100\n");
    })) << (fs::exists(progress) ? Lumiq::Testing::ReadText(progress) : "no progress file");
    std::istringstream lines(Lumiq::Testing::ReadText(progress));
    // Starts below 0 so that a first line of 0 passes.
    int previous = -1;
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        const int percent = std::stoi(line);
        // Equal neighbours are allowed, since a small last chunk may not change the whole
        // percentage.
        EXPECT_GE(percent, previous);
        previous = percent;
    }
    EXPECT_GE(count, 3);
    EXPECT_EQ(fs::file_size(takeFolder / "clip.MP4"), 2 * kChunk + 100);
    EXPECT_EQ(rig.Camera()->NextImage().NextImageState, NextImageStateType::Empty);
    rig.Stop();
    EXPECT_EQ(rig.harness.simulator.LiveObjectCount(), 0);
}

// The physical shutter with SaveTo Camera (a new card file, 0x204) and SaveTo Host (a transfer-only
// file, 0x208): each arrives under the take's name, byte for byte.
TEST(DownloadEndToEndSimTest, ShotsSavedToCameraAndToHostArriveUnderTheTakesName) {
    DownloadSimRig rig;
    const std::uint32_t violationsBefore = rig.harness.simulator.ViolationCount();
    rig.Start();
    const fs::path takeFolder = rig.folder.Path() / "shots";
    struct Shot {
        const char* saveTo;
        const char* take;
    };
    // The take is armed inside the loop, because the first shot leaves the next-image state Empty.
    for (const Shot shot : {Shot{"1", "camera_shot"}, Shot{"2", "host_shot"}}) {
        rig.Control(std::string(R"({"action": "set_property", "camera": 0, "prop": "0xB", "value": )") +
                    shot.saveTo + "}");
        Take(*rig.Camera(), NextImageStateType::WaitForDownload, shot.take, takeFolder, 1);
        auto waitHandle = rig.monitor->PrepareWaitForDownload(*rig.Camera(), std::nullopt);
        rig.Control(R"({"action": "shoot", "camera": 0})");
        const DownloadCompletionResult result = Await(waitHandle);
        // Has to stop the test on failure, as the checks below read the file.
        ASSERT_TRUE(result.Success) << shot.take;
        const fs::path file = takeFolder / (std::string(shot.take) + ".JPG");
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(file)), result.Bytes);
        // The content is looked up under the camera's own name, which the result carries, while
        // the file on disk bears the take's name.
        EXPECT_TRUE(Lumiq::Testing::ReadText(file) == rig.Content(result.FilePath)) << "the bytes differ";
        EXPECT_EQ(rig.Camera()->NextImage().NextImageState, NextImageStateType::Empty);
    }
    const auto journal = rig.Journaled();
    // One event of each kind shows that the two shots really came in by different routes.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "observe 0x204"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "observe 0x208"), 1);
    rig.Stop();
    EXPECT_EQ(rig.harness.simulator.LiveObjectCount(), 0);
    EXPECT_EQ(rig.harness.simulator.ViolationCount(), violationsBefore)
        << rig.harness.simulator.LastViolation();
}

// File names come from the device: one with a parent part lands inside the unhandled folder under its
// last component; one that leaves no usable name fails, writes nothing and is given back cleanly.
TEST(DownloadNamingSimTest, ACameraFileNameNeverLeavesTheChosenFolder) {
    DownloadSimRig rig;
    const std::uint32_t violationsBefore = rig.harness.simulator.ViolationCount();
    rig.Start();
    const fs::path unhandled = rig.folder.Path() / "inbox" / "unhandled";
    rig.Camera()->UpdateNextImage([&](CameraListItem::NextImageSettings& next) {
        // With no take armed, the file goes to the unhandled folder under its camera name.
        next.NextImageState = NextImageStateType::Empty;
        next.UnhandledDirPath = unhandled.string();
    });
    auto first = rig.monitor->PrepareWaitForDownload(*rig.Camera(), std::nullopt);
    rig.Control(FileEvent(1000, "../evil.JPG"));
    EXPECT_TRUE(Await(first).Success);
    EXPECT_TRUE(fs::exists(unhandled / "evil.JPG"));
    // This is where the file would land if the camera's name were simply appended to the folder.
    EXPECT_FALSE(fs::exists(unhandled.parent_path() / "evil.JPG"));

    auto second = rig.monitor->PrepareWaitForDownload(*rig.Camera(), std::nullopt);
    rig.Control(FileEvent(1000, "DCIM/.."));
    const DownloadCompletionResult refused = Await(second);
    EXPECT_FALSE(refused.Success);
    EXPECT_EQ(refused.Bytes, 0);
    EXPECT_EQ(rig.CallCount("EdsDownloadCancel"), 1U);
    // The one stream belongs to the first download; the refused one did not get as far as creating
    // a file.
    EXPECT_EQ(rig.CallCount("EdsCreateFileStream"), 1U);
    // Counts directory entries: evil.JPG is alone, so no part file was left either.
    EXPECT_EQ(std::distance(fs::directory_iterator(unhandled), fs::directory_iterator()), 1);
    rig.Stop();
    EXPECT_EQ(rig.harness.simulator.LiveObjectCount(), 0);
    EXPECT_EQ(rig.harness.simulator.ViolationCount(), violationsBefore)
        << rig.harness.simulator.LastViolation();
}

// Another local user who can write into the target folder puts a link under the part name, before the
// download or while it runs: the file the link names is never written, and the picture lands as a regular
// file under its own name or not at all.
class DownloadPartLinkSimTest : public ::testing::Test {
  protected:
    void Start(const std::string& faults = "[]") {
        rig_.Start(faults);
        fs::create_directories(takeFolder_);
        // Written before any link is planted, so the link has an existing file to point to and a
        // write through it would show.
        std::ofstream(victim_) << "victim";
        Take(*rig_.Camera(), NextImageStateType::WaitForDownload, "take", takeFolder_, 1);
    }
    void PlantLink() const { fs::create_symlink(victim_, part_); }
    void ExpectVictimUntouched() const {
        EXPECT_TRUE(Lumiq::Testing::ReadText(victim_) == "victim") << "the linked file was written";
        // If the link itself were renamed to the target, this would be true even though the linked
        // file is unchanged.
        EXPECT_FALSE(fs::is_symlink(target_));
    }

    // Must stay before the paths, which are initialized from its folder.
    DownloadSimRig rig_;
    const fs::path takeFolder_ = rig_.folder.Path() / "take";
    const fs::path victim_ = rig_.folder.Path() / "victim.txt";
    const fs::path target_ = takeFolder_ / "take.JPG";
    const fs::path part_ = takeFolder_ / "take.JPG.part";
};

TEST_F(DownloadPartLinkSimTest, ALinkPlantedBeforeIsRemovedAndThePictureWrittenAsARegularFile) {
    Start();
    PlantLink();
    auto waitHandle = rig_.monitor->PrepareWaitForDownload(*rig_.Camera(), std::nullopt);
    rig_.Control(FileEvent(100000, "IMG_0300.JPG"));
    const DownloadCompletionResult result = Await(waitHandle);

    ASSERT_TRUE(result.Success);
    ExpectVictimUntouched();
    // symlink_status looks at the entry itself. A plain is_regular_file(target_) would follow a
    // link and accept it.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target_)));
    EXPECT_EQ(fs::file_size(target_), 100000U);
    EXPECT_TRUE(Lumiq::Testing::ReadText(target_) == rig_.Content("IMG_0300.JPG")) << "the bytes differ";
    // Asked through symlink_status, so that a leftover link would be noticed even if it pointed
    // nowhere.
    EXPECT_FALSE(fs::exists(fs::symlink_status(part_)));
}

TEST_F(DownloadPartLinkSimTest, APartSwappedForALinkDuringTheTransferIsNotMoved) {
    // The chunk is held long enough for the swap, which is made as soon as the call waits.
    Start(R"([{"fn": "EdsDownload", "delay_ms": 1500}])");
    auto waitHandle = rig_.monitor->PrepareWaitForDownload(*rig_.Camera(), std::nullopt);
    rig_.Control(FileEvent(1000, "IMG_0301.JPG"));
    // Once the simulator holds the call, the download has opened its part file, so there is
    // something to swap.
    ASSERT_TRUE(Lumiq::Testing::WaitUntil([&] { return rig_.harness.simulator.HeldCallCount() == 1; }));
    fs::remove(part_);
    PlantLink();
    const DownloadCompletionResult result = Await(waitHandle);

    EXPECT_FALSE(result.Success);
    ExpectVictimUntouched();
    EXPECT_FALSE(fs::exists(fs::symlink_status(target_)));
    EXPECT_TRUE(fs::is_symlink(part_));  // a failed download keeps what stands under its part name
    // Places the failure at the rename, after the transfer, and not in the transfer itself.
    EXPECT_TRUE(AnyMessageStartsWith(rig_, "Rename Failed CamId:"));
}

}  // namespace
}  // namespace Lumiqhost::Canon::Events::Download
