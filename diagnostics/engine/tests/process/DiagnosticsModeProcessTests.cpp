// The built Lumiqhost in run mode 3, driven as a client drives it: JSON request lines on a pipe to its
// standard input, answers picked from its standard output by their "API:" prefix.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "diagnostics/engine/tests/process/DiagnosticsProcess.hpp"
#include "testing/ProcessRunner.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiqhost::Diagnostics {
namespace {

using Lumiq::Testing::ProcessRunner;
namespace fs = std::filesystem;

// Cameras are expected in the order given, so A is index 0 and active at the start. Its card SD1
// and the file IMG_0001.JPG are named again in the requests below and must be changed together
// with them.
constexpr std::string_view kTwoCameras = R"({
  "version": 1, "seed": 11,
  "models": {"A": {"description": "SIM Camera A"}, "B": {"description": "SIM Camera B"}},
  "cameras": [
    {"model": "A", "port": "sim-usb:001:004", "body_id": "SIM000000001",
     "cards": [{"label": "SD1", "files": {"DCIM/100SIMCM": ["IMG_0001.JPG"]}}]},
    {"model": "B", "port": "sim-usb:001:005", "body_id": "SIM000000002", "cards": [{"label": "CF1"}]}
  ]
})";

// One method sent with an id of its own; its answer is the next API line and holds `expected`.
struct MethodRow {
    const char* method;
    // Inserted into the request as it stands, without quoting, so it must be valid JSON.
    std::string parameters;  // the "parameters" member's JSON, or empty for none
    std::string expected;
};

// The rows share one process and run in order. select_camera comes last because it makes camera 1
// active, whose card is CF1, while the storage and download rows need SD1 on camera 0. Expected
// texts are fragments that stop before values that vary, such as the timestamp or the file size.
// The capabilities row needs the delimiter x because its text contains a parenthesis followed by a
// quote, which would end a plain raw string.
const std::vector<MethodRow> kMethodRows{
    {"ping", "", R"("ok":true)"},
    {"ping", R"({"ignored":[1,2]})", R"("result":{"timestampUtc":")"},
    {"get_build_info", "", R"("edsdk":"0.1.0"})"},
    {"get_capabilities", "",
     R"x("runtimeSupport":{"downloadFile":true,"runSpeedTest":true},"defaultSelection":"first camera (index 0)")x"},
    {"list_cameras", "",
     R"("cameras":[{"index":0,"model":"SIM Camera A","port":"sim-usb:001:004"},{"index":1,)"},
    {"probe_camera", "", R"("cameraConnected":true,"cameraCount":2,"activeCameraIndex":0)"},
    {"get_camera_health", "", R"("status":"OK")"},
    {"get_storage_info", "", R"("volumes":[{"index":0,"name":"SD1",)"},
    {"download_file", R"({"volumeName":"SD1","fileName":"IMG_0001.JPG"})",
     R"("volumeName":"SD1","fileName":"IMG_0001.JPG","sizeBytes":)"},
    {"select_camera", R"({"index":1})",
     R"("activeCameraIndex":1,"selected":{"index":1,"model":"SIM Camera B")"},
};

// A line that is no valid request; its answer is the next API line: this error under this id.
struct BadLineRow {
    const char* name;
    std::string line;
    std::string code;
    std::string id;  // "*" for an invented one
};

// A readable string id is kept even if empty, while a missing or numeric id is replaced by an
// invented one. JSON null counts as an invalid request, but an array or a number as invalid JSON.
// The last line is 1048576 + 10 = 1048586 characters long and must still give exactly one answer,
// after which the shutdown request has to be read as a line of its own.
const std::vector<BadLineRow> kBadLineRows{
    {"EmptyMethodKeepsTheEmptyId", R"({"id":"","method":""})", "invalid_request", ""},
    {"CapitalMethod", R"({"Method":"ping","id":"a"})", "invalid_request", "a"},
    {"Null", "null", "invalid_request", "*"},
    {"Array", "[]", "invalid_json", "*"},
    {"Number", "5", "invalid_json", "*"},
    {"NumberId", R"({"id":5,"method":"ping"})", "invalid_json", "*"},
    {"TrailingText", "{} x", "invalid_json", "*"},
    {"WrongCaseMethod", R"({"id":"b","method":"Ping"})", "unknown_method", "b"},
    {"OverLongLine", std::string(1024 * 1024 + 10, 'x'), "invalid_json", "*"},
};

class DiagnosticsModeProcessTest : public ::testing::Test {
  protected:
    // The scenario is on disk before the process starts, since the temporary stream closes at the
    // end of its statement. Each call overwrites the same scenario file.
    std::unique_ptr<ProcessRunner> Start(std::string_view scenarioJson = kTwoCameras) {
        const fs::path scenario = folder_.Path() / "scenario.json";
        std::ofstream(scenario) << scenarioJson;
        // Working folders (downloads) go under the test's own folder.
        return StartLumiqhost(
            {"--RunMode=3"}, folder_.Path(),
            {{"EDSDK_SIM_SCENARIO", scenario.string()}, {"TMPDIR", folder_.Path().string()}});
    }

    // Meant to be called once the process has exited, when its output is complete. A line such as
    // "2026-03-05T07:08:09.012Z [INF] text" passes as a log line. Anything else printed to
    // standard output would disturb a client that picks out answers by prefix.
    static void ExpectOnlyApiAndLogLines(const ProcessRunner& process) {
        // A log line starts with its UTC time and level; a line of a multi-line message or exception text
        // starts with a blank; the program's closing line after an orderly stop is written as it is.
        const std::regex logLine(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \[[A-Z]{3}\] .*)");
        for (const auto& line : process.Lines()) {
            if (!line.starts_with("API:{") && !line.starts_with(" ") && !std::regex_match(line, logLine) &&
                line != "Application is stopping due to cancellation.") {
                ADD_FAILURE() << "not an API or log line: " << line;
            }
        }
    }

    // Belongs to the fixture, so it outlives the process runner that each test holds as a local
    // variable.
    Lumiq::Testing::TempDirectory folder_;
};

TEST_F(DiagnosticsModeProcessTest, AnswersEachRequestByOneApiLineAndShutdownEndsWithZero) {
    auto process = Start();
    // The ready line arrives unasked and must be taken first, or it would be read as the answer to
    // the first request.
    const std::string ready = NextApi(*process, kStartBound);
    EXPECT_TRUE(ready.starts_with(R"({"method":"ready","data":{"apiVersion":")")) << ready;
    EXPECT_NE(ready.find(R"("cameraConnected":true)"), std::string::npos) << ready;

    for (const auto& row : kMethodRows) {
        SCOPED_TRACE(row.method);
        // The row's position makes the id unique where a method occurs twice: the two pings become
        // m-ping-0 and m-ping-1. This needs row to be a reference into the vector, not a copy.
        const std::string id =
            std::string("m-") + row.method + "-" + std::to_string(&row - kMethodRows.data());
        process->WriteLine(R"({"id":")" + id + R"(","method":")" + row.method + "\"" +
                           (row.parameters.empty() ? "" : R"(,"parameters":)" + row.parameters) + "}");
        // Each answer is taken before the next request goes out, so a missing or extra API line
        // makes the following ids disagree.
        const std::string answer = NextApi(*process);
        EXPECT_TRUE(answer.starts_with(R"({"id":")" + id + "\"")) << answer;
        EXPECT_NE(answer.find(row.expected), std::string::npos) << answer;
    }
    for (const auto& row : kBadLineRows) {
        SCOPED_TRACE(row.name);
        process->WriteLine(row.line);
        const std::string answer = NextApi(*process);
        // An invented id is checked by its prefix alone; any other id must match up to its closing
        // quote, which also makes the empty id exact.
        const std::string idPrefix = row.id == "*" ? R"({"id":"unknown_)" : R"({"id":")" + row.id + "\"";
        EXPECT_TRUE(answer.starts_with(idPrefix)) << answer;
        EXPECT_NE(answer.find(R"("error":{"code":")" + row.code + "\""), std::string::npos) << answer;
    }

    process->WriteLine(R"({"id":"bye","method":"shutdown"})");
    // Compared as a whole line, which fixes the order of the members and the explicit nulls of a
    // response.
    EXPECT_EQ(NextApi(*process), R"({"id":"bye","result":{"shuttingDown":true},"kind":"response","ok":true,)"
                                 R"("method":null,"error":null,"data":null})");
    const auto status = process->WaitForExit(kExitBound);
    ASSERT_TRUE(status.has_value()) << "still running; the runner kills it by its id";
    EXPECT_TRUE(status->ExitedWith(0));
    // The process has ended, so no waiting is needed; this shows that nothing followed the
    // shutdown answer.
    EXPECT_EQ(NextApi(*process, std::chrono::seconds(0)), "<no API line>");
    ExpectOnlyApiAndLogLines(*process);
}

TEST_F(DiagnosticsModeProcessTest, ClosingStandardInputEndsTheProcessWithZero) {
    auto process = Start();
    EXPECT_TRUE(NextApi(*process, kStartBound).starts_with(R"({"method":"ready")"));
    // Sent without an id; it is the first such request in this process, so the invented id ends in
    // 1.
    process->WriteLine(R"({"method":"ping"})");
    EXPECT_TRUE(NextApi(*process).starts_with(R"({"id":"unknown_1","result":{"timestampUtc":")"));
    // No shutdown request is sent: the end of input alone must stop the process in an orderly way.
    process->CloseStdin();
    EXPECT_TRUE(process->WaitForLine("EOF on stdin, shutting down", kAnswerBound));
    const auto status = process->WaitForExit(kExitBound);
    ASSERT_TRUE(status.has_value()) << "still running; the runner kills it by its id";
    EXPECT_TRUE(status->ExitedWith(0));
    ExpectOnlyApiAndLogLines(*process);
}

// Some shells and editors put a UTF-8 byte-order mark before the first byte they send.
TEST_F(DiagnosticsModeProcessTest, ByteOrderMarkBeforeTheFirstRequestIsSkipped) {
    auto process = Start();
    EXPECT_TRUE(NextApi(*process, kStartBound).starts_with(R"({"method":"ready")"));
    // Write sends the bytes as given, so the line break is spelled out. The mark is the three
    // bytes EF BB BF, and the brace after it is no hex digit, so the last escape ends there.
    // Getting the id "first" back shows that the mark did not spoil the line.
    process->Write("\xEF\xBB\xBF{\"id\":\"first\",\"method\":\"ping\"}\n");
    const std::string answer = NextApi(*process);
    EXPECT_TRUE(answer.starts_with(R"({"id":"first","result":{"timestampUtc":")")) << answer;
    process->CloseStdin();
    const auto status = process->WaitForExit(kExitBound);
    ASSERT_TRUE(status.has_value()) << "still running; the runner kills it by its id";
    EXPECT_TRUE(status->ExitedWith(0));
}

// Another local user can plant the per-user folder before this user's first run. It is refused, as
// before, but only what needs it fails, naming it; everything else answers.
struct PlantedFolderRow {
    const char* name;
    // A plain function pointer, which the rows can fill with lambdas because those capture
    // nothing.
    void (*plant)(const fs::path& folder);
};

class DiagnosticsPlantedFolderProcessTest : public DiagnosticsModeProcessTest,
                                            public ::testing::WithParamInterface<PlantedFolderRow> {};

TEST_P(DiagnosticsPlantedFolderProcessTest, MethodsThatNeedNoFolderStillAnswer) {
    // Must equal the per-user folder the process derives from TMPDIR, which Start points at this
    // same directory. It is planted before the start, so the process finds it already there.
    const fs::path planted = folder_.Path() / ("lumiq-" + std::to_string(::getuid()));
    GetParam().plant(planted);
    auto process = Start();
    EXPECT_TRUE(NextApi(*process, kStartBound).starts_with(R"({"method":"ready")"));

    process->WriteLine(R"({"id":"p","method":"ping"})");
    EXPECT_TRUE(NextApi(*process).starts_with(R"({"id":"p","result":{"timestampUtc":")"));
    process->WriteLine(
        R"({"id":"d","method":"download_file","parameters":{"volumeName":"SD1","fileName":"IMG_0001.JPG"}})");
    // The download fails with an error answer, whereas the speed test below reports a FAIL status;
    // both must name the refused folder.
    const std::string download = NextApi(*process);
    EXPECT_TRUE(download.starts_with(R"({"id":"d","error":)")) << download;
    EXPECT_NE(download.find(planted.string()), std::string::npos) << download;
    process->WriteLine(R"({"id":"s","method":"run_speed_test","parameters":{"volumeName":"SD1"}})");
    // Waits for the line carrying its own id instead of taking the next API line, so other API
    // lines may come before it.
    const auto speed = process->WaitForLine("API:{\"id\":\"s\"", kAnswerBound);
    ASSERT_TRUE(speed.has_value());
    EXPECT_NE(speed->find(R"("status":"FAIL")"), std::string::npos) << *speed;
    EXPECT_NE(speed->find(planted.string()), std::string::npos) << *speed;
    const auto lines = process->Lines();
    // The refusal also costs the process its store of discovered properties, which must be logged
    // but must not stop the start.
    const std::string notKept =
        "Discovered properties are not kept: The temporary folder " + planted.string();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(notKept) != std::string::npos;
    }));

    process->WriteLine(R"({"id":"bye","method":"shutdown"})");
    EXPECT_TRUE(NextApi(*process).starts_with(R"({"id":"bye","result":{"shuttingDown":true})"));
    const auto status = process->WaitForExit(kExitBound);
    ASSERT_TRUE(status.has_value()) << "still running; the runner kills it by its id";
    EXPECT_TRUE(status->ExitedWith(0));
    // An iterator equal to the end iterator means the folder is empty. Both rows create
    // "elsewhere", since opening a missing folder would throw here.
    EXPECT_EQ(fs::directory_iterator(folder_.Path() / "elsewhere"), fs::directory_iterator())
        << "nothing is written through the planted folder";
}

INSTANTIATE_TEST_SUITE_P(
    Planted, DiagnosticsPlantedFolderProcessTest,
    ::testing::Values(PlantedFolderRow{"LinkToAnotherFolder",
                                       [](const fs::path& folder) {
                                           fs::create_directory(folder.parent_path() / "elsewhere");
                                           fs::create_directory_symlink(folder.parent_path() / "elsewhere",
                                                                        folder);
                                       }},
                      PlantedFolderRow{"FolderOpenToOthers",
                                       [](const fs::path& folder) {
                                           fs::create_directory(folder.parent_path() / "elsewhere");
                                           fs::create_directory(folder);
                                           // Set explicitly because the umask would otherwise
                                           // narrow the rights given at creation.
                                           fs::permissions(folder, fs::perms::all);
                                       }}),
    [](const auto& info) { return std::string(info.param.name); });

// The scenario makes EdsInitializeSDK fail. The process must then end by itself while its input is
// still open, with exit code 0 and without a ready line, so a client has to treat the end of
// output as the sign of a failed start.
TEST_F(DiagnosticsModeProcessTest, FailedSdkStartEndsWithZeroWithoutAnyApiLine) {
    auto process =
        Start(R"({"version": 1, "faults": [{"fn": "EdsInitializeSDK", "error": "EDS_ERR_INTERNAL_ERROR"}]})");
    EXPECT_TRUE(process->WaitForLine("EDSDK initialization failed: ", kStartBound));
    const auto status = process->WaitForExit(kExitBound);
    ASSERT_TRUE(status.has_value()) << "still running with its input open; the runner kills it by its id";
    EXPECT_TRUE(status->ExitedWith(0));
    const auto lines = process->Lines();
    // Counts the bare prefix, without the brace, so that even a malformed API line would be
    // noticed.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.starts_with("API:"); }),
              0);
    ExpectOnlyApiAndLogLines(*process);
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics
