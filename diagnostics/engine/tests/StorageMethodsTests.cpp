/*
 * Runs the storage-info and download handlers against a fake camera world and a fake volume
 * listing, and compares their answers as text. SetUp makes one camera active and fills the list
 * both handlers were given through a shared pointer, so a test changes the outcome by changing
 * that list, its failure text or the active index. Run then sends one request and returns the
 * captured result or error. The parameter rows and the folder-name test call static functions of
 * the download handler directly and need no camera.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "camera/Canon/Operations/ICanonVolumeOperation.hpp"
#include "camera/testing/FakeVolumeOperation.hpp"
#include "diagnostics/engine/Features/Storage/DownloadFileDiagnosticsHandler.hpp"
#include "diagnostics/engine/Features/Storage/GetStorageInfoDiagnosticsHandler.hpp"
#include "diagnostics/engine/tests/CameraMethodsCapturingWriter.hpp"
#include "diagnostics/engine/tests/CameraMethodsFakes.hpp"

namespace Lumiqhost::Diagnostics::Features::Storage {
namespace {

using Canon::CanonOperationResult;
using Canon::State::CameraVolumeInfo;
using Diagnostics::Request;
using Lumiq::Coord::CancellationToken;

// Too large for a signed 64-bit number, so the listing is expected to report 9223372036854775807
// in its place.
constexpr std::uint64_t kAllOnes = 0xFFFFFFFFFFFFFFFFULL;

class StorageMethodsTest : public ::testing::Test {
  protected:
    // The volumes cover ordinary numbers, sizes of all ones, an empty name with zero sizes, and a
    // total of 2^63 whose free space, 2^63 - 1, just fits a signed 64-bit number. Access 2 and 1
    // are expected to come out as writable, 0xFFFFFFFF and 0 as not. Positions in this list are
    // the indexes the tests expect, so a new volume belongs at the end.
    void SetUp() override {
        world_.StoreCameras({{"SIM Camera A", "usb:1"}});
        world_.cameraState->SetActiveCameraIndex(0);
        volumes_->volumes = {Volume("SD1", 2, 1024, 512, 2), Volume("cf2", 1, kAllOnes, kAllOnes, 1),
                             Volume("", 0xFFFFFFFF, 0, 0, 0),
                             Volume("RO", 0, 1ULL << 63, (1ULL << 63) - 1, 2)};
    }
    // The argument order differs from Fields, which takes access last; swapping it with
    // storageType would still compile. The volume is tied to camera 0, so the cameras must be
    // stored before this is called.
    std::shared_ptr<CameraVolumeInfo> Volume(const std::string& name, std::uint32_t access,
                                             std::uint64_t size, std::uint64_t free,
                                             std::uint32_t storageType) {
        return std::make_shared<CameraVolumeInfo>(
            Lumiqhost::Canon::Testing::FakeRef(900 + volumes_->volumes.size() + size % 7),
            CameraVolumeInfo::Fields{name, size, free, storageType, access}, world_.Camera(0),
            world_.model.services);
    }
    // The steps after the volume listing are not reached here.
    DownloadFileDiagnosticsHandler::Collaborators DownloadCollaborators() {
        // Members not set here keep their defaults, so a test that takes a download past the
        // listing has to fill them in first.
        DownloadFileDiagnosticsHandler::Collaborators collaborators;
        collaborators.CameraState = world_.cameraState;
        collaborators.Volumes = volumes_;
        return collaborators;
    }
    // Falls back to the error text when no result was written, so one comparison covers both
    // outcomes. Clearing first keeps an earlier answer in the same test from being read as this
    // one, and the answer is read as soon as ExecuteAsync returns.
    std::string Run(IDiagnosticsHandler& handler, const std::string& parameters = "") {
        writer_.Clear();
        handler.ExecuteAsync(Request(handler.MethodName(), parameters), writer_, CancellationToken::None());
        return writer_.Result().empty() ? writer_.Error() : writer_.Result();
    }

    Diagnostics::FakeCameraWorld world_;
    // Must stay above the handlers: members are initialised in declaration order, and both
    // handlers take this and world_ in their initialisers.
    std::shared_ptr<Canon::Testing::FakeVolumeOperation> volumes_ =
        std::make_shared<Canon::Testing::FakeVolumeOperation>();
    GetStorageInfoDiagnosticsHandler storage_{{world_.cameraState, volumes_}};
    DownloadFileDiagnosticsHandler download_{DownloadCollaborators()};
    Diagnostics::CameraMethodsCapturingWriter writer_;
};

TEST_F(StorageMethodsTest, ListsEveryVolumeWithClampedSizesAndWritableAccess) {
    EXPECT_EQ(
        Run(storage_),
        R"({"activeCameraIndex":0,"volumes":[)"
        R"({"index":0,"name":"SD1","path":"/DCIM","freeBytes":512,"totalBytes":1024,"writable":true},)"
        R"({"index":1,"name":"cf2","path":"/DCIM","freeBytes":9223372036854775807,"totalBytes":9223372036854775807,"writable":true},)"
        R"({"index":2,"name":"","path":"/DCIM","freeBytes":0,"totalBytes":0,"writable":false},)"
        R"({"index":3,"name":"RO","path":"/DCIM","freeBytes":9223372036854775807,"totalBytes":9223372036854775807,"writable":false}]})");
}

struct FilterCase {
    std::string name;
    std::string parameters;
    std::vector<std::int32_t> indexes;
};

// Takes the parameter through WithParamInterface because the fixture already derives from
// ::testing::Test, which TestWithParam would bring in a second time.
class StorageFilterTest : public StorageMethodsTest, public ::testing::WithParamInterface<FilterCase> {};

// A filtered volume keeps its index from the full list: "CF2" matches cf2 and yields 1, not 0,
// although it is the single entry returned.
TEST_P(StorageFilterTest, KeepsFullListPositionsUnderTheFilter) {
    Run(storage_, GetParam().parameters);
    const auto answer = writer_.Single();
    const auto* result = answer.Find("result");
    ASSERT_NE(result, nullptr);
    std::vector<std::int32_t> indexes;
    for (const auto& volume : result->Find("volumes")->Items()) {
        indexes.push_back(*volume.Find("index")->TryGetInt32());
    }
    EXPECT_EQ(indexes, GetParam().indexes);
}

// A filter applies when volumeName is a non-empty string, compared without regard to case; an
// empty string, a number or a non-object leaves all four volumes. The row name becomes part of the
// test name, so it must be unique and hold just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, StorageFilterTest,
    ::testing::Values(FilterCase{"SecondInOtherCase", R"({"volumeName":"CF2"})", {1}},
                      FilterCase{"NoMatchIsAnEmptyList", R"({"volumeName":"XQD"})", {}},
                      FilterCase{"EmptyNameIsNoFilter", R"({"volumeName":""})", {0, 1, 2, 3}},
                      FilterCase{"NumberIsNoFilter", R"({"volumeName":1})", {0, 1, 2, 3}},
                      FilterCase{"ArrayIsNoFilter", R"(["SD1"])", {0, 1, 2, 3}}),
    [](const auto& info) { return info.param.name; });

TEST_F(StorageMethodsTest, AFailedListingIsAnInternalError) {
    volumes_->failure = "ListVolumesAsync EdsGetChildCount Error: EDS_ERR_DEVICE_BUSY";
    EXPECT_EQ(Run(storage_),
              "internal_error: Failed to list volumes: ListVolumesAsync EdsGetChildCount Error: "
              "EDS_ERR_DEVICE_BUSY");
    // The parameters are valid here so that the handler gets past checking them and reaches the
    // failing listing.
    EXPECT_EQ(Run(download_, R"({"volumeName":"SD1","fileName":"A.JPG"})"),
              "internal_error: Failed to list volumes: ListVolumesAsync EdsGetChildCount Error: "
              "EDS_ERR_DEVICE_BUSY");
}

// The download is sent without its required names, so it would fail on those too; the camera error
// shows which check runs first. The schemas must be readable with no camera active.
TEST_F(StorageMethodsTest, NoActiveCameraComesBeforeTheParameters) {
    world_.cameraState->SetActiveCameraIndex(-1);
    EXPECT_EQ(Run(storage_), "camera_not_connected: No camera connected. Use select_camera first.");
    EXPECT_EQ(Run(download_), "camera_not_connected: No camera connected. Use select_camera first.");
    EXPECT_EQ(storage_.ParameterSchema(),
              (Contracts::Json::OrderedMap<std::string>{{"volumeName", "string?"}}));
    EXPECT_EQ(download_.ParameterSchema(),
              (Contracts::Json::OrderedMap<std::string>{{"volumeName", "string"}, {"fileName", "string"}}));
}

struct DownloadParametersCase {
    std::string name;
    std::string parameters;
    bool accepted;
};

class DownloadParametersTest : public ::testing::TestWithParam<DownloadParametersCase> {};

TEST_P(DownloadParametersTest, WantsTwoNonEmptyNamesAndAPlainFileName) {
    const auto parsed = DownloadFileDiagnosticsHandler::TryDeserializeRequiredParameters(
        Contracts::Json::RawJson::Parse(GetParam().parameters));
    EXPECT_EQ(parsed.has_value(), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DownloadParametersTest,
    ::testing::Values(
        DownloadParametersCase{"Plain", R"({"volumeName":"SD1","fileName":"IMG_0001.JPG"})", true},
        DownloadParametersCase{"DottedName", R"({"volumeName":"SD1","fileName":".hidden"})", true},
        DownloadParametersCase{"FolderPart", R"({"volumeName":"SD1","fileName":"a/b.jpg"})", false},
        DownloadParametersCase{"LeadingSeparator", R"({"volumeName":"SD1","fileName":"/b.jpg"})", false},
        DownloadParametersCase{"Dot", R"({"volumeName":"SD1","fileName":"."})", false},
        DownloadParametersCase{"DotDot", R"({"volumeName":"SD1","fileName":".."})", false},
        DownloadParametersCase{"Nul", R"({"volumeName":"SD1","fileName":"a\u0000.jpg"})", false},
        DownloadParametersCase{"EmptyFileName", R"({"volumeName":"SD1","fileName":""})", false},
        DownloadParametersCase{"NumberFileName", R"({"volumeName":"SD1","fileName":5})", false},
        DownloadParametersCase{"NoFileName", R"({"volumeName":"SD1"})", false},
        DownloadParametersCase{"NoVolumeName", R"({"fileName":"A.JPG"})", false},
        DownloadParametersCase{"NotAnObject", R"(["SD1","A.JPG"])", false}),
    [](const auto& info) { return info.param.name; });

TEST(DownloadFileRunFolderTest, NamesTheFolderAfterTheUtcMillisecond) {
    using namespace std::chrono;
    // The 999 microseconds show that the name is cut to the millisecond, not rounded: 12.999 ms
    // gives 012, not 013.
    const auto instant = sys_days(year(2026) / 3 / 5) + 7h + 8min + 9s + 12ms + 999us;
    EXPECT_EQ(DownloadFileDiagnosticsHandler::RunFolderName(instant), "20260305-070809012");
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Features::Storage
