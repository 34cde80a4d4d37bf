#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "diagnostics/engine/Services/CameraFileLookup.hpp"
#include "diagnostics/engine/Services/VolumeNameResolver.hpp"
#include "diagnostics/engine/tests/sim/CameraMethodsSimRig.hpp"
#include "testing/TextFiles.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::Diagnostics::Features::Storage {
namespace {

namespace fs = std::filesystem;
using Lumiq::Log::LogLevel;
using Services::CameraFileLookup;

std::string Scenario(const std::string& files, const std::string& faults = "[]") {
    return R"({"version": 1, "models": {"A": {"description": "SIM Camera A"}}, "cameras": [{"model": "A", )"
           R"("port": "sim-usb:001:0", "body_id": "SIM0", "cards": [{"label": "SD1", "files": )" +
           files +
           R"(}, {"label": "CF2", "access": 0, "capacity_kib": 4, "free_kib": 1}, null]}], "faults": )" +
           faults + "}";
}

// The card tree of the lookup: a folder named like the wanted file, two files of one name (the first in
// child order 100 bytes), a file nine folders deep and one ten folders deep.
const std::string kTree = R"({
    "DCIM/100SIMCM": ["IMG_0001.JPG", {"name": "DUP.BIN", "bytes": 100}, {"name": "BIG.BIN", "bytes": 6000000},
                      {"name": "EMPTY.BIN", "bytes": 0}],
    "DCIM/101SIMCM": [{"name": "DUP.BIN", "bytes": 200}],
    "DCIM/TARGET.BIN": [{"name": "TARGET.BIN", "bytes": 300}],
    "A/B/C/D/E/F/G/H/I": [{"name": "NINE.BIN", "bytes": 9}],
    "A/B/C/D/E/F/G/H/I/J": [{"name": "TEN.BIN", "bytes": 10}]})";

class StorageMethodsSimTest : public ::testing::Test {
  protected:
    void Start(const std::string& faults = "[]") { rig_.Start(Scenario(kTree, faults)); }
    std::shared_ptr<const Canon::State::CameraVolumeInfo> ListedVolume(const std::string& name) {
        EXPECT_TRUE(rig_.volumes->ListVolumesAsync(rig_.Camera(0), rig_.harness.Bound()).IsSuccess());
        return Services::VolumeNameResolver::TryGetVolumeByName(rig_.Camera(0)->Volumes(), name);
    }
    std::optional<Canon::Operations::Results::DirItemInfo> Find(const std::string& name) {
        return rig_.services->CameraFileLookup->FindFileByNameAsync(rig_.Camera(0), ListedVolume("SD1"), name,
                                                                    rig_.harness.Bound());
    }
    void Release(const Canon::Operations::Results::DirItemInfo& item) {
        rig_.harness.lifecycle->ReleaseResourceAsync(item.ItemReference(), "test", rig_.harness.Bound(),
                                                     true);
    }
    std::string Download(const std::string& fileName, const std::string& volumeName = "sd1") {
        return rig_.Run("download_file",
                        R"({"volumeName":")" + volumeName + R"(","fileName":")" + fileName + "\"}");
    }
    std::string Member(const std::string& name) {
        const auto answer = rig_.writer.Single();
        const auto* result = answer.Find("result");
        return result == nullptr ? "" : Contracts::Json::RawJson(*result->Find(name)).ToJsonText();
    }

    Diagnostics::CameraMethodsSimRig rig_;
};

TEST_F(StorageMethodsSimTest, ListsEveryVolumeOfTheCameraOrTheNamedOne) {
    Start();
    EXPECT_EQ(
        rig_.Run("get_storage_info"),
        R"({"activeCameraIndex":0,"volumes":[)"
        R"({"index":0,"name":"SD1","path":"/DCIM","freeBytes":33792000000,"totalBytes":34359738368,"writable":true},)"
        R"({"index":1,"name":"CF2","path":"/DCIM","freeBytes":1024,"totalBytes":4096,"writable":false},)"
        R"({"index":2,"name":"","path":"/DCIM","freeBytes":0,"totalBytes":0,"writable":false}]})");
    EXPECT_EQ(
        rig_.Run("get_storage_info", R"({"volumeName":"cf2"})"),
        R"({"activeCameraIndex":0,"volumes":[{"index":1,"name":"CF2","path":"/DCIM","freeBytes":1024,"totalBytes":4096,"writable":false}]})");
}

TEST_F(StorageMethodsSimTest, TheLookupWalksDepthFirstToNineFoldersAndHoldsOnlyTheFoundFile) {
    Start();
    const auto volume = ListedVolume("SD1");
    const std::int32_t baseline = rig_.LiveObjects();
    const auto& lookup = *rig_.services->CameraFileLookup;
    const auto token = rig_.harness.Bound();

    const auto duplicate = lookup.FindFileByNameAsync(rig_.Camera(0), volume, "dup.bin", token);
    ASSERT_TRUE(duplicate);
    EXPECT_EQ(duplicate->Name(), "DUP.BIN");
    EXPECT_EQ(duplicate->Size(), 100u) << "the first in child order";
    EXPECT_EQ(rig_.LiveObjects(), baseline + 1);
    Release(*duplicate);
    EXPECT_EQ(rig_.LiveObjects(), baseline);

    const auto target = lookup.FindFileByNameAsync(rig_.Camera(0), volume, "TARGET.BIN", token);
    ASSERT_TRUE(target);
    EXPECT_FALSE(target->IsFolder()) << "a folder of that name is searched, not returned";
    EXPECT_EQ(target->Size(), 300u);
    Release(*target);

    const auto nine = lookup.FindFileByNameAsync(rig_.Camera(0), volume, "NINE.BIN", token);
    ASSERT_TRUE(nine);
    EXPECT_EQ(nine->Size(), 9u);
    Release(*nine);
    const std::size_t warningsBefore =
        rig_.Messages(CameraFileLookup::kSourceContext, LogLevel::Warning).size();

    EXPECT_FALSE(lookup.FindFileByNameAsync(rig_.Camera(0), volume, "TEN.BIN", token));
    const auto warnings = rig_.Messages(CameraFileLookup::kSourceContext, LogLevel::Warning);
    ASSERT_EQ(warnings.size(), warningsBefore + 1) << "the tenth folder is met once and not listed";
    EXPECT_EQ(warnings.back(),
              "Camera filesystem scan reached max depth (10) — possible corrupted directory structure");
    EXPECT_EQ(rig_.LiveObjects(), baseline);
}

TEST_F(StorageMethodsSimTest, DownloadsTheCardFileUnderTheRequestsName) {
    Start();
    const std::string expected = rig_.CardFileBytes("SD1", "BIG.BIN");
    const std::int32_t baseline = rig_.LiveObjects();
    ASSERT_EQ(Download("big.bin").find(R"({"volumeName":"SD1","fileName":"big.bin","sizeBytes":6000000,)"),
              0u)
        << rig_.writer.Lines()[0];
    const fs::path local = Contracts::Json::RawJson::Parse(Member("localPath")).Value().GetString();
    EXPECT_EQ(local.filename(), "big.bin");
    EXPECT_EQ(local.parent_path().parent_path(),
              rig_.SystemTemporary() / ("lumiq-" + std::to_string(::getuid())) / "edsdk-download-file");
    EXPECT_EQ(Lumiq::Testing::ReadText(local), expected);
    EXPECT_EQ(Member("durationMs"), "1") << "faster than the clock: the shortest duration";
    EXPECT_DOUBLE_EQ(std::stod(Member("throughputMiBps")), 6000000.0 / 1048576.0 / 0.001);
    EXPECT_EQ(rig_.LiveObjects(), baseline) << "the item was given back";
}

TEST_F(StorageMethodsSimTest, AnEmptyFileDownloadsAsZeroBytes) {
    Start();
    ASSERT_EQ(Download("EMPTY.BIN").find(R"({"volumeName":"SD1","fileName":"EMPTY.BIN","sizeBytes":0,)"), 0u)
        << rig_.writer.Lines()[0];
    EXPECT_EQ(Member("throughputMiBps"), "0");
    const fs::path local = Contracts::Json::RawJson::Parse(Member("localPath")).Value().GetString();
    EXPECT_TRUE(fs::exists(local));
    EXPECT_EQ(fs::file_size(local), 0u);
}

TEST_F(StorageMethodsSimTest, AFailingTransferIsAnsweredAndItsItemStillGivenBack) {
    Start(R"([{"fn": "EdsDownload", "error": "EDS_ERR_COMM_DISCONNECTED"}])");
    ListedVolume("SD1");
    const std::int32_t baseline = rig_.LiveObjects();
    const std::string answer = Download("BIG.BIN");
    EXPECT_EQ(answer.rfind("download_failed: Download failed: ", 0), 0u) << answer;
    EXPECT_EQ(rig_.LiveObjects(), baseline);
}

TEST_F(StorageMethodsSimTest, AWorkingFolderThatCannotBeUsedLeavesUnansweredWithItsItemGivenBack) {
    Start();
    ListedVolume("SD1");
    const std::int32_t baseline = rig_.LiveObjects();
    const fs::path root = rig_.SystemTemporary() / ("lumiq-" + std::to_string(::getuid()));
    fs::create_directory(root);
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    EXPECT_THROW(Download("BIG.BIN"), std::runtime_error);
    EXPECT_TRUE(rig_.writer.Lines().empty());
    EXPECT_EQ(rig_.LiveObjects(), baseline) << "the found item was given back on the way out";
    EXPECT_EQ(rig_.CallCount("EdsDownload"), 0u);
}

struct RefusalCase {
    std::string name;
    std::string parameters;
    std::string answer;
};

class DownloadRefusalSimTest : public StorageMethodsSimTest,
                               public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DownloadRefusalSimTest, AnswersTheError) {
    Start();
    ListedVolume("SD1");
    const std::int32_t baseline = rig_.LiveObjects();
    const std::size_t downloads = rig_.CallCount("EdsDownload");
    EXPECT_EQ(rig_.Run("download_file", GetParam().parameters), GetParam().answer);
    EXPECT_EQ(rig_.LiveObjects(), baseline);
    EXPECT_EQ(rig_.CallCount("EdsDownload"), downloads);
}

const std::string kInvalid =
    "invalid_parameters: volumeName and fileName are required. fileName must not contain path separators.";

INSTANTIATE_TEST_SUITE_P(
    Rows, DownloadRefusalSimTest,
    ::testing::Values(RefusalCase{"FolderPart", R"({"volumeName":"SD1","fileName":"100SIMCM/IMG_0001.JPG"})",
                                  kInvalid},
                      RefusalCase{"ParentFolder", R"({"volumeName":"SD1","fileName":".."})", kInvalid},
                      RefusalCase{"Nul", R"({"volumeName":"SD1","fileName":"IMG_0001.JPG\u0000"})", kInvalid},
                      RefusalCase{"NoParameters", "", kInvalid},
                      RefusalCase{"UnknownVolume", R"({"volumeName":"XQD","fileName":"IMG_0001.JPG"})",
                                  "volume_not_found: No volume matched 'XQD'."},
                      RefusalCase{"UnknownFile", R"({"volumeName":"sd1","fileName":"NOPE.JPG"})",
                                  "file_not_found: File 'NOPE.JPG' not found on volume 'SD1'."},
                      RefusalCase{"BeyondTheDepth", R"({"volumeName":"SD1","fileName":"TEN.BIN"})",
                                  "file_not_found: File 'TEN.BIN' not found on volume 'SD1'."}),
    [](const auto& info) { return info.param.name; });

TEST_F(StorageMethodsSimTest, NoActiveCameraIsAnsweredBeforeTheParametersAreRead) {
    Start();
    rig_.services->CameraState->SetActiveCameraIndex(-1);
    EXPECT_EQ(rig_.Run("download_file"),
              "camera_not_connected: No camera connected. Use select_camera first.");
    EXPECT_EQ(rig_.Run("get_storage_info"),
              "camera_not_connected: No camera connected. Use select_camera first.");
}

struct CancellationCase {
    std::string name;
    std::string fault;
};

class LookupCancellationSimTest : public StorageMethodsSimTest,
                                  public ::testing::WithParamInterface<CancellationCase> {};

TEST_P(LookupCancellationSimTest, ACancelledLookupReachesTheCallerAndLeavesNoReference) {
    Start();
    const auto volume = ListedVolume("SD1");
    const std::int32_t baseline = rig_.LiveObjects();
    rig_.Control(R"({"action": "add_fault", "fault": )" + GetParam().fault + "}");
    Lumiq::Coord::CancellationTokenSource source;
    std::thread canceller([&] {
        Lumiq::Testing::WaitUntil([&] { return rig_.HeldCalls() > 0; });
        source.Cancel();
    });
    bool cancelled = false;
    try {
        if (const auto found = rig_.services->CameraFileLookup->FindFileByNameAsync(
                rig_.Camera(0), volume, "NINE.BIN", source.Token())) {
            Release(*found);
        }
    } catch (const Lumiq::Coord::OperationCanceledException&) {
        cancelled = true;
    }
    canceller.join();
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(Lumiq::Testing::WaitUntil([&] {
        return rig_.HeldCalls() == 0 && rig_.LiveObjects() == baseline;
    })) << rig_.LiveObjects()
        << " live, " << baseline << " before";
}

INSTANTIATE_TEST_SUITE_P(
    Held, LookupCancellationSimTest,
    ::testing::Values(
        CancellationCase{"WhileAChildIsRead",
                         R"({"fn": "EdsGetDirectoryItemInfo", "calls": [3], "delay_ms": 1500})"},
        CancellationCase{"WhileAChildIsHandedOver",
                         R"({"fn": "EdsGetChildAtIndex", "calls": [3], "delay_ms": 1500})"}),
    [](const auto& info) { return info.param.name; });

TEST_F(StorageMethodsSimTest, AVolumeGivenBackBeforeTheLookupIsNeverHandedToTheSdk) {
    Start();
    const auto volume = ListedVolume("SD1");
    rig_.Control(R"({"action": "unplug", "camera": 0})");
    ASSERT_TRUE(Lumiq::Testing::WaitUntil([&] { return rig_.Camera(0)->Invalidated(); }));
    ASSERT_EQ(volume->VolumeRef(), nullptr);
    const std::size_t counts = rig_.CallCount("EdsGetChildCount");
    const std::size_t children = rig_.CallCount("EdsGetChildAtIndex");
    EXPECT_FALSE(rig_.services->CameraFileLookup->FindFileByNameAsync(rig_.Camera(0), volume, "IMG_0001.JPG",
                                                                      rig_.harness.Bound()));
    EXPECT_EQ(rig_.CallCount("EdsGetChildCount"), counts);
    EXPECT_EQ(rig_.CallCount("EdsGetChildAtIndex"), children);
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Features::Storage
