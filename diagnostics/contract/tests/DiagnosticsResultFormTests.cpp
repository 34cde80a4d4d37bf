#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/contract/features/identity/DiscoveredPropertiesFile.hpp"
#include "diagnostics/contract/json/DiagnosticsJsonContext.hpp"
#include "diagnostics/contract/results/camera/ListCamerasResult.hpp"
#include "diagnostics/contract/results/camera/ProbeCameraResult.hpp"
#include "diagnostics/contract/results/capabilities/CommandDescriptor.hpp"
#include "diagnostics/contract/results/health/CameraHealthPowerInfo.hpp"
#include "diagnostics/contract/results/identity/CameraCapabilityPropertySnapshot.hpp"
#include "diagnostics/contract/results/identity/CameraIdentityInfo.hpp"
#include "diagnostics/contract/results/speedtest/DiagCaptureShotTimeline.hpp"
#include "diagnostics/contract/results/speedtest/DiagError.hpp"
#include "diagnostics/contract/results/speedtest/DiagMetrics.hpp"
#include "diagnostics/contract/results/speedtest/DiagRunResult.hpp"
#include "diagnostics/contract/results/storage/DownloadFileResult.hpp"

// Written forms of result records where null handling, numbers and free-form
// members matter.

namespace Lumiqhost::Diagnostics::Contracts {
namespace {

using Json::DiagnosticsJsonContext;
using Json::OrderedMap;
using Json::RawJson;

const DiagnosticsJsonContext& Codec() {
    return DiagnosticsJsonContext::Default();
}

TEST(DiagnosticsResultFormTest, ProbeResultLeavesOutOnlyItsAbsentTexts) {
    using Results::Camera::ProbeCameraResult;
    struct Case {
        ProbeCameraResult result;
        const char* json;
    };
    const Case cases[] = {
        {ProbeCameraResult(false, 0, -1, std::nullopt, std::nullopt, std::nullopt),
         R"({"cameraConnected":false,"cameraCount":0,"activeCameraIndex":-1})"},
        {ProbeCameraResult(true, 2, 1, "EOS R6", "usb:1", std::nullopt),
         R"({"cameraConnected":true,"cameraCount":2,"activeCameraIndex":1,"model":"EOS R6","port":"usb:1"})"},
        // An empty text is a value, not an absence.
        {ProbeCameraResult(true, 1, 0, "", "", std::nullopt),
         R"({"cameraConnected":true,"cameraCount":1,"activeCameraIndex":0,"model":"","port":""})"},
        {ProbeCameraResult(false, 1, -1, std::nullopt, std::nullopt, "w"),
         R"({"cameraConnected":false,"cameraCount":1,"activeCameraIndex":-1,"warning":"w"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(Codec().Serialize(c.result), c.json);
    }
}

TEST(DiagnosticsResultFormTest, OtherRecordsWriteAbsentMembersAsNull) {
    struct Case {
        std::string written;
        const char* json;
    };
    using namespace Results;
    const Case cases[] = {
        {Codec().Serialize(Identity::CameraIdentityInfo(0, "M", "P", std::nullopt, std::nullopt)),
         R"({"activeCameraIndex":0,"model":"M","port":"P","serialNumber":null,"firmwareVersion":null})"},
        {Codec().Serialize(Health::CameraHealthPowerInfo(std::nullopt, std::nullopt, std::nullopt, 3u)),
         R"({"batteryLevelRaw":null,"batteryLevelPercent":null,"acAdapterConnected":null,"batteryQualityRaw":3})"},
        {Codec().Serialize(Capabilities::CommandDescriptor("ping", std::nullopt)),
         R"({"method":"ping","parameters":null})"},
        {Codec().Serialize(Capabilities::CommandDescriptor(
             "select_camera",
             OrderedMap<std::string>{{"index", "int?"}, {"port", "string?"}, {"model", "string?"}})),
         R"({"method":"select_camera","parameters":{"index":"int?","port":"string?","model":"string?"}})"},
        {Codec().Serialize(Camera::ListCamerasResult(-1, {})), R"({"activeCameraIndex":-1,"cameras":[]})"},
        {Codec().Serialize(SpeedTest::DiagError("device_busy", "Camera is busy.", true, true)),
         R"({"code":"device_busy","message":"Camera is busy.","retryable":true,"recoverable":true})"},
        {Codec().Serialize(SpeedTest::DiagMetrics(SpeedTest::DiagSessionMetrics(true, 0), std::nullopt)),
         R"({"session":{"cameraConnected":true,"busyRetries":0},"captureTransfer":null})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(c.written, c.json);
    }
}

TEST(DiagnosticsResultFormTest, ShotTimelineWithoutEventsKeepsEveryMember) {
    using namespace Results::SpeedTest;
    using std::chrono::milliseconds;
    const Json::UtcDateTime t0{std::chrono::sys_days{std::chrono::year{2025} / 1 / 2} + milliseconds{1}};
    DiagCaptureStageTiming notRun(std::nullopt, 0, 0);
    DiagCaptureShotTimeline timeline(
        "shot-x", "FAIL", std::string("missing_t2,missing_t3,missing_t4,missing_t5"), std::nullopt, false,
        false, false, t0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
        DiagCaptureDerivedTimings(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                  std::nullopt),
        DiagCaptureStageTimings(DiagCaptureStageTiming(12, 340, 2), notRun, notRun));
    EXPECT_EQ(
        Codec().Serialize(timeline),
        R"({"shotId":"shot-x","status":"FAIL","statusDetail":"missing_t2,missing_t3,missing_t4,missing_t5",)"
        R"("firstRelatedEventCode":null,"hadDirItemCreated":false,"hadDirItemRequestTransfer":false,)"
        R"("eventTimeout":false,"t0":"2025-01-02T00:00:00.001Z","t1":null,"t2":null,"t3":null,"t4":null,)"
        R"("t5":null,"timings":{"triggerAckMs":null,"cameraToEventMs":null,"downloadMs":null,)"
        R"("hostFinalizeMs":null,"endToEndMs":null,"captureWaitMs":null},"stageTimings":{"triggerCommand":)"
        R"({"rawCallMs":12,"effectiveMs":340,"retries":2},"download":{"rawCallMs":null,"effectiveMs":0,)"
        R"("retries":0},"downloadComplete":{"rawCallMs":null,"effectiveMs":0,"retries":0}}})");
}

TEST(DiagnosticsResultFormTest, NumbersAreWrittenAsJsonNumbers) {
    using Results::Storage::DownloadFileResult;
    EXPECT_EQ(
        Codec().Serialize(DownloadFileResult("CF", "IMG_0001.CR3", 24641536, 1000, 23.5, "/t/IMG_0001.CR3")),
        R"({"volumeName":"CF","fileName":"IMG_0001.CR3","sizeBytes":24641536,"durationMs":1000,)"
        R"("throughputMiBps":23.5,"localPath":"/t/IMG_0001.CR3"})");
    EXPECT_EQ(
        Codec().Serialize(DownloadFileResult("CF", "e", 0, 1, 0.0, "/t/e")),
        R"({"volumeName":"CF","fileName":"e","sizeBytes":0,"durationMs":1,"throughputMiBps":0,"localPath":"/t/e"})");
    using Results::Identity::CameraCapabilityPropertySnapshot;
    CameraCapabilityPropertySnapshot property("dynamic", "prop_0x01000415", 0x1000415u, false, false, false,
                                              false, "unsupported", "read_busy_device_busy", "busy", 0x2019u,
                                              std::string("busy"), 0x2019u, std::nullopt, std::nullopt,
                                              std::nullopt, std::nullopt, {}, {});
    std::string json = Codec().Serialize(property);
    EXPECT_NE(json.find(R"("propertyId":16778261,)"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("readError":8217,)"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("descriptorForm":null,"descriptorAccess":null,"descriptorValues":[],)"
                        R"("descriptorValueLabels":[]})"),
              std::string::npos)
        << json;
}

TEST(DiagnosticsResultFormTest, RunResultWritesFindingsAsTheirOwnJson) {
    using namespace Results::SpeedTest;
    std::vector<RawJson> findings{
        RawJson::Parse(R"({ "code" : "host_finalize_slow", "message":"slow <finalize>", "shotId":"s",)"
                       R"( "hostFinalizeMs" : 1.50e3 })")};
    DiagRunResult run("2.0", "diag-1", Json::UtcDateTime{}, Json::UtcDateTime{}, "WARN",
                      Results::Common::DiagnosticsCameraInfo(0, "M", "P"), std::nullopt,
                      DiagMetrics(DiagSessionMetrics(true, 1), std::nullopt), findings, {}, {}, {},
                      DiagEventsSummary(4, 0, 0, 0, 0, 0), std::nullopt);
    std::string json = Codec().Serialize(run);
    EXPECT_NE(
        json.find(R"("settingsSnapshot":null,"metrics":{"session":{"cameraConnected":true,"busyRetries":1},)"
                  R"("captureTransfer":null},"findings":[{"code":"host_finalize_slow",)"
                  R"("message":"slow \u003Cfinalize\u003E","shotId":"s","hostFinalizeMs":1.50e3}],)"
                  R"("recommendations":[],"errors":[],"spans":[],)"),
        std::string::npos)
        << json;
    EXPECT_EQ(json.substr(json.size() - 15), R"("samples":null})");
}

TEST(DiagnosticsResultFormTest, DiscoveredPropertiesFileRoundTrips) {
    using Features::Identity::DiscoveredPropertiesFile;
    using Ids = std::optional<std::vector<std::uint32_t>>;
    DiscoveredPropertiesFile file(2, OrderedMap<Ids>{{"EOS R5", Ids{{7, 1030}}},
                                                     {"_unknown", Ids{{0x401}}},
                                                     {"Caf\xC3\xA9", Ids{std::vector<std::uint32_t>{}}}});
    const std::string json = Codec().Serialize(file);
    EXPECT_EQ(json, R"({"version":2,"perCamera":{"EOS R5":[7,1030],"_unknown":[1025],"Caf\u00E9":[]}})");
    EXPECT_EQ(Codec().Deserialize<DiscoveredPropertiesFile>(json), file);
    EXPECT_EQ(Codec().Serialize(DiscoveredPropertiesFile(2, OrderedMap<Ids>{})),
              R"({"version":2,"perCamera":{}})");

    struct Case {
        const char* text;
        std::int32_t version;
        std::optional<OrderedMap<Ids>> perCamera;
    };
    const Case cases[] = {
        {R"({"perCamera":{"X":[1030,7]}})", 0, OrderedMap<Ids>{{"X", Ids{{1030, 7}}}}},
        {R"({"version":1,"perCamera":null})", 1, std::nullopt},
        {R"({"Version":2,"PerCamera":{"X":[1]},"other":[]})", 0, std::nullopt},
        {R"({"version":2,"perCamera":{"X":null,"Y":[0,65535],"X":[3]}})", 2,
         OrderedMap<Ids>{{"X", Ids{{3}}}, {"Y", Ids{{0, 65535}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DiscoveredPropertiesFile read = Codec().Deserialize<DiscoveredPropertiesFile>(c.text);
        EXPECT_EQ(read.Version(), c.version);
        EXPECT_EQ(read.PerCamera(), c.perCamera);
    }
    EXPECT_FALSE(Codec().Deserialize<std::optional<DiscoveredPropertiesFile>>("null").has_value());
    for (const char* bad :
         {R"({"version":"2"})", R"({"perCamera":{"X":[-1]}})", R"({"perCamera":[]})", "not json"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Codec().Deserialize<DiscoveredPropertiesFile>(bad), Lumiq::Json::JsonReadException);
    }
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Contracts
