// Property discovery across two runs of the built Lumiqhost in run mode 3: what the first run's camera
// announced is probed by the second run's get_camera_identity.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "diagnostics/engine/tests/process/DiagnosticsProcess.hpp"
#include "testing/ProcessRunner.hpp"
#include "testing/TempDirectory.hpp"
#include "testing/TextFiles.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::Diagnostics {
namespace {

using Lumiq::Testing::ProcessRunner;
namespace fs = std::filesystem;

// The scenario gives the model a property whose id appears in the control file below, in the saved
// file and in the probe result. JSON output shows it in decimal: 0x01000433 is 16778291.
constexpr std::string_view kScenario = R"({
  "version": 1,
  "models": {"A": {"description": "SIM Camera A", "properties": {"0x01000433": {"value": 1}}}},
  "cameras": [{"model": "A", "port": "sim-usb:001:004", "body_id": "SIM000000001"}]
})";

class PropertyDiscoveryProcessTest : public ::testing::Test {
  protected:
    // Both runs read this one scenario file, and the folder must exist before either starts
    // because it is passed to them as TMPDIR.
    PropertyDiscoveryProcessTest() {
        fs::create_directory(temporary_);
        std::ofstream(scenario_) << kScenario;
    }

    // One run with the test's folder as the system temporary folder; `control`: the simulator's control
    // file (it may appear later).
    std::unique_ptr<ProcessRunner> Start(const fs::path& control) {
        return StartLumiqhost({"--RunMode=3"}, folder_.Path(),
                              {{"EDSDK_SIM_SCENARIO", scenario_.string()},
                               {"EDSDK_SIM_CONTROL", control.string()},
                               {"TMPDIR", temporary_.string()}});
    }

    // The answer is read before the exit is awaited, so a failure tells a refused shutdown from a
    // hang. ASSERT_TRUE needs a void function and returns only from this helper; the calling test
    // goes on.
    static void ShutDown(ProcessRunner& process) {
        process.WriteLine(R"({"id":"bye","method":"shutdown"})");
        EXPECT_TRUE(NextApi(process).starts_with(R"({"id":"bye")"));
        const auto status = process.WaitForExit(kExitBound);
        ASSERT_TRUE(status.has_value()) << "still running; the runner kills it by its id";
        EXPECT_TRUE(status->ExitedWith(0));
    }

    // The user id is the test's own, which the child process shares; user 1000 gives "lumiq-1000"
    // under the TMPDIR folder.
    fs::path DiscoveredPropertiesFile() const {
        return temporary_ / ("lumiq-" + std::to_string(::getuid())) / "lumiq.discovered-properties.json";
    }

    Lumiq::Testing::TempDirectory folder_;
    // Members initialise in declaration order, so folder_ must stay above the two paths built from
    // it.
    const fs::path temporary_ = folder_.Path() / "tmp";
    const fs::path scenario_ = folder_.Path() / "scenario.json";
};

TEST_F(PropertyDiscoveryProcessTest, IdAnnouncedInOneRunIsProbedInTheNext) {
    const std::string announced = R"("SIM Camera A":[)";
    {
        const fs::path control = folder_.Path() / "control-1.jsonl";
        auto first = Start(control);
        ASSERT_TRUE(NextApi(*first, kStartBound).starts_with(R"({"method":"ready")"));
        // The event is written only after the ready line, so it reaches a running host. The stream
        // is a temporary that closes at the end of the statement, which puts the whole line on
        // disk before the wait below starts.
        std::ofstream(control)
            << R"({"action": "property_event", "camera": 0, "event": "0x101", "prop": "0x01000433"})"
            << "\n";
        // The persist loop writes the file soon after the event.
        EXPECT_TRUE(Lumiq::Testing::WaitUntil(
            [&] {
                return Lumiq::Testing::ReadText(DiscoveredPropertiesFile()).find("16778291") !=
                       std::string::npos;
            },
            kAnswerBound));
        // Gone now, the file can only come back from the final save at shutdown.
        fs::remove(DiscoveredPropertiesFile());
        ShutDown(*first);
    }
    const std::string file = Lumiq::Testing::ReadText(DiscoveredPropertiesFile());
    // The id is searched for from the model's key onwards, so an id that stands only before that
    // key does not count.
    const auto model = file.find(announced);
    ASSERT_NE(model, std::string::npos) << file;
    EXPECT_NE(file.find("16778291", model), std::string::npos) << file;
    EXPECT_TRUE(file.starts_with(R"({"version":2,"perCamera":{)")) << file;

    // The second run shares nothing with the first but the folder, so an id it probes without an
    // event must come from the saved file.
    auto second = Start(folder_.Path() / "control-2.jsonl");  // no control file: no event this time
    ASSERT_TRUE(NextApi(*second, kStartBound).starts_with(R"({"method":"ready")"));
    second->WriteLine(R"({"id":"who","method":"get_camera_identity"})");
    const std::string answer = NextApi(*second);
    EXPECT_TRUE(answer.starts_with(R"({"id":"who","result":{)")) << answer;
    const auto dynamic = answer.find(R"("dynamicCapabilities":{)");
    const auto summary = answer.find(R"("capabilitySummary":{)");
    ASSERT_NE(dynamic, std::string::npos) << answer;
    const auto probed = answer.find(R"("name":"prop_0x01000433","propertyId":16778291)", dynamic);
    // The search began at dynamicCapabilities, so the entry has to lie between that key and
    // capabilitySummary. An entry that is not found is npos, the largest value, and fails this
    // comparison too.
    EXPECT_LT(probed, summary) << answer;
    EXPECT_NE(
        answer.find(R"("dynamicState":{"discoveredPropertiesPath":")" + DiscoveredPropertiesFile().string() +
                    R"(","discoveredPropertiesFileExists":true})"),
        std::string::npos)
        << answer;
    ShutDown(*second);
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics
