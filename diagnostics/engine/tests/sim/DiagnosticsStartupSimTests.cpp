// The diagnostics start-up and the run-mode-3 worker over the simulated camera layer.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/json/JsonReader.hpp"
#include "diagnostics/engine/Dispatcher/DiagnosticsConsoleService.hpp"
#include "diagnostics/engine/Dispatcher/DiagnosticsInitializer.hpp"
#include "diagnostics/engine/Protocol/DiagnosticsRequestReader.hpp"
#include "diagnostics/engine/tests/FakeDiagnosticsHandler.hpp"
#include "diagnostics/engine/tests/FakeLineSource.hpp"
#include "diagnostics/engine/tests/sim/DiagnosticsSimRig.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::Diagnostics::Dispatcher {
namespace {

using Diagnostics::DiagnosticsSimRig;
using Lumiqhost::Canon::Testing::CameraSimHarness;

// Log source by which the tests below pick out the start-up's lines. The ready event counts among
// them as the entry that begins with "API:", which is why it can be checked in sequence with the
// log lines around it.
constexpr std::string_view kInitializer = DiagnosticsInitializer::kSourceContext;

// Must stay in ascending order, because the capabilities of the ready event are compared with it
// element by element. A new name goes in its sorted place: "get_camera_identity" comes before
// "get_capabilities" since 'm' sorts before 'p'.
const std::vector<std::string> kSortedMethodNames{
    "download_file",    "get_build_info",   "get_camera_health", "get_camera_identity",
    "get_capabilities", "get_storage_info", "list_cameras",      "ping",
    "probe_camera",     "run_speed_test",   "select_camera",     "shutdown"};

// The twelve method names as handlers, registered in a shuffled order.
std::vector<std::shared_ptr<IDiagnosticsHandler>> ShuffledHandlers() {
    std::vector<std::shared_ptr<IDiagnosticsHandler>> handlers;
    handlers.reserve(kSortedMethodNames.size());
    for (const auto& name : kSortedMethodNames) {
        handlers.push_back(std::make_shared<Diagnostics::FakeDiagnosticsHandler>(name));
    }
    // The fixed seed gives the same order on each run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 random(20261226);
    // Shuffles again while "download_file" is in front. A sorted list has to begin with that name,
    // so the result cannot be sorted by chance, and a start-up that merely kept the registration
    // order would fail the comparison.
    do {
        std::shuffle(handlers.begin(), handlers.end(), random);
    } while (handlers.front()->MethodName() == kSortedMethodNames.front());
    return handlers;
}

// Gives an empty text for a member that is absent or not a string, so a wrong event fails as a
// readable mismatch instead of through a null pointer.
std::string Text(const Lumiq::Json::JsonValue& value, std::string_view name) {
    const auto* member = value.Find(name);
    return member != nullptr && member->IsString() ? member->GetString() : "";
}

// The "ready" event, checked to be the only API line so far.
Lumiq::Json::JsonValue ReadyEvent(DiagnosticsSimRig& rig) {
    const auto jsons = rig.ApiJsons();
    EXPECT_EQ(jsons.size(), 1u);
    // The size check above does not end the function, so an empty list still gets here. Parsing
    // "{}" then lets the two text checks fail without reading past the end of the vector.
    auto ready = Lumiq::Json::ParseJson(jsons.empty() ? "{}" : jsons[0]);
    EXPECT_EQ(Text(ready, "method"), "ready");
    EXPECT_EQ(Text(ready, "kind"), "event");
    return ready;
}

// Keeps the order of the event, so that a comparison with the sorted list checks the order as well
// as the names. The event must hold data.capabilities as an array of strings.
std::vector<std::string> Capabilities(const Lumiq::Json::JsonValue& ready) {
    std::vector<std::string> names;
    for (const auto& item : ready.Find("data")->Find("capabilities")->Items()) {
        names.push_back(item.GetString());
    }
    return names;
}

TEST(DiagnosticsStartupSimTest, NoCameraReadyWithoutCameraAndEveryMethodSorted) {
    DiagnosticsSimRig rig(CameraSimHarness::Scenario(0));
    rig.Compose();
    // Built here rather than taken from the rig's services, because the test needs its own
    // shuffled handlers.
    DiagnosticsInitializer initializer(*rig.services, ShuffledHandlers());

    EXPECT_TRUE(initializer.InitializeAsync(rig.harness.Bound()));

    // Finding no camera is not a failed start: the SDK stays initialized and the ready event is
    // still sent.
    EXPECT_TRUE(rig.harness.store->IsSdkInitialized());
    const auto lines = rig.Lines(kInitializer);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "INF Found 0 camera(s)"), lines.end());
    // "Auto-open" is the common beginning of the "Auto-opening" and "Auto-opened" lines, so one
    // search rules out both.
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& line) { return line.find("Auto-open") != std::string::npos; }),
        0);
    const auto ready = ReadyEvent(rig);
    const auto& data = *ready.Find("data");
    EXPECT_FALSE(data.Find("cameraConnected")->GetBool());
    EXPECT_FALSE(data.Find("runtimeSupport")->Find("downloadFile")->GetBool());
    EXPECT_FALSE(data.Find("runtimeSupport")->Find("runSpeedTest")->GetBool());
    EXPECT_EQ(Text(data, "apiVersion"), "1.2.3+rig-branch.abc1234");
    EXPECT_EQ(Capabilities(ready), kSortedMethodNames);
}

TEST(DiagnosticsStartupSimTest, TwoCamerasOnlyTheFirstIsOpenedAfterTheCountLine) {
    DiagnosticsSimRig rig(CameraSimHarness::Scenario(2));
    rig.Compose();

    EXPECT_TRUE(rig.services->Initializer->InitializeAsync(rig.harness.Bound()));

    const auto lines = rig.Lines(kInitializer);
    // The checks below index up to lines[7], so a shorter log has to end the test here.
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "INF Initializing application in diagnostics mode...");
    EXPECT_EQ(
        lines[1],
        R"(INF Build info: {"date":"2026-01-02T03:04:05\u002B00:00","branch":"rig-branch","commit":"abc1234",)"
        R"("version":"1.2.3\u002Brig-branch.abc1234","edsdk":"13.17.0"})");
    // The process id differs from run to run, so only the text before and after it is compared.
    EXPECT_TRUE(lines[2].starts_with("DBG Diagnostics run. Pid=") && lines[2].ends_with(", mode=api"))
        << lines[2];
    EXPECT_EQ(lines[3], "INF Found 2 camera(s)");
    EXPECT_EQ(lines[4], "INF Auto-opening camera session at index 0: SIM Camera A");
    EXPECT_EQ(lines[5], "INF Auto-opened camera session at index 0");
    // The ready event follows the auto-open because it reports the outcome: sent earlier, it could
    // not say that a camera is connected.
    EXPECT_TRUE(lines[6].starts_with("API:{\"method\":\"ready\"")) << lines[6];
    EXPECT_EQ(lines[7], "INF Emitted ready event (cameraConnected=True)");

    const auto list = rig.harness.store->GetCameraList();
    ASSERT_EQ(list->Count(), 2u);
    EXPECT_EQ((*list)[0]->CameraState(), Canon::State::CameraListItem::CameraStateType::Opened);
    // The second camera is listed but has no session; the start-up opens index 0 alone.
    EXPECT_NE((*list)[1]->CameraState(), Canon::State::CameraListItem::CameraStateType::Opened);
    EXPECT_EQ(rig.services->CameraState->ActiveCameraIndex(), 0);
    const auto ready = ReadyEvent(rig);
    EXPECT_TRUE(ready.Find("data")->Find("cameraConnected")->GetBool());
    EXPECT_TRUE(ready.Find("data")->Find("runtimeSupport")->Find("runSpeedTest")->GetBool());
}

TEST(DiagnosticsStartupSimTest, FirstCameraRefusingTheSessionLeavesNoActiveCamera) {
    DiagnosticsSimRig rig(CameraSimHarness::Scenario(
        2, R"([{"fn": "EdsOpenSession", "camera": 0, "error": "EDS_ERR_COMM_PORT_IS_IN_USE"}])"));
    rig.Compose();

    // A refused session does not fail the start-up: the result is still true and the refusal
    // appears only as a warning.
    EXPECT_TRUE(rig.services->Initializer->InitializeAsync(rig.harness.Bound()));

    const auto lines = rig.Lines(kInitializer);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.starts_with("WRN Failed to auto-open camera at index 0: ");
                            }),
              1);
    // -1 stands for no active camera. Camera 1 has no fault in this scenario, so the value also
    // shows that the start-up does not move on to the next camera.
    EXPECT_EQ(rig.services->CameraState->ActiveCameraIndex(), -1);
    EXPECT_FALSE(ReadyEvent(rig).Find("data")->Find("cameraConnected")->GetBool());
}

// The run-mode-3 worker over the rig's engine and an input of the test's, run until it asks the host to
// stop.
template <class Source>
class ConsoleServiceRun {
  public:
    // Starts the worker at once, so the rig must be composed beforehand. Members are initialized
    // in the order of their declaration, with source ahead of worker; the reader therefore takes
    // source, as input has already been moved from.
    ConsoleServiceRun(DiagnosticsSimRig& rig, std::shared_ptr<Source> input)
        : source(std::move(input)),
          worker(std::make_shared<DiagnosticsConsoleService>(
              std::make_shared<Protocol::DiagnosticsRequestReader>(source, rig.services->ResponseWriter),
              rig.services->Dispatcher, rig.services->Initializer, rig.services->Lifetime,
              rig.services->Loggers->CreateLogger(DiagnosticsConsoleService::kSourceContext))),
          lifetime_(rig.harness.lifetime) {
        worker->StartAsync(Lumiq::Coord::CancellationToken::None());
    }
    // Stops the worker even when an assertion has left the test early, with a bound on the wait. A
    // run has to be declared after its rig: locals are destroyed in reverse order, so the worker
    // ends while the rig is still there.
    ~ConsoleServiceRun() {
        const auto bound = Lumiq::Coord::CancellationTokenSource::CreateBounded(Lumiq::Testing::kWaitBound);
        worker->StopAsync(bound.Token());
    }
    // Waits for the stop request and for the end of the worker's task. With the request alone, the
    // worker could still be about to write the last log line, which several tests read with
    // back().
    bool WaitForStopRequest() {
        return Lumiq::Testing::WaitUntil([this] {
            return lifetime_->StopRequested().IsCancellationRequested() &&
                   worker->ExecuteTask().IsCompleted();
        });
    }

    std::shared_ptr<Source> source;
    std::shared_ptr<DiagnosticsConsoleService> worker;

  private:
    std::shared_ptr<Lumiq::Host::ApplicationLifetime> lifetime_;
};

// In-memory input lines.
ConsoleServiceRun<Diagnostics::FakeLineSource> RunOver(DiagnosticsSimRig& rig,
                                                       std::deque<std::string> lines) {
    // Returned as a temporary, so the run is built directly in the caller's variable. A named
    // local that was copied out would stop the shared worker in its destructor.
    return ConsoleServiceRun(rig, std::make_shared<Diagnostics::FakeLineSource>(std::move(lines)));
}

// An input whose reads fail, as a broken standard input would.
class FailingLineSource final : public Protocol::IDiagnosticsLineSource {
  public:
    std::optional<std::string> ReadLineAsync(const Lumiq::Coord::CancellationToken&) override {
        throw std::runtime_error("standard input is gone");
    }
};

// An input on which no line comes: a read waits for its token.
class SilentLineSource final : public Protocol::IDiagnosticsLineSource {
  public:
    std::optional<std::string> ReadLineAsync(const Lumiq::Coord::CancellationToken& token) override {
        // Returns on a cancel or when the bound runs out. The check after it turns a cancel into
        // the cancellation exception; without one the read ends with no line, so a forgotten stop
        // cannot block for good.
        token.WaitFor(Lumiq::Testing::kWaitBound);
        token.ThrowIfCancellationRequested();
        return std::nullopt;
    }
};

TEST(DiagnosticsStartupSimTest, FailedSdkStartWritesNoApiLineAndStopsTheHost) {
    DiagnosticsSimRig rig(
        CameraSimHarness::Scenario(1, R"([{"fn": "EdsInitializeSDK", "error": "EDS_ERR_INTERNAL_ERROR"}])"));
    rig.Compose();
    auto run = RunOver(rig, {R"({"id":"1","method":"ping"})"});

    ASSERT_TRUE(run.WaitForStopRequest());

    // The ping was waiting in the input but was not read: the worker turns to its input only after
    // a successful start-up.
    EXPECT_EQ(run.source->Reads(), 0);
    EXPECT_TRUE(rig.ApiJsons().empty());
    EXPECT_FALSE(rig.harness.store->IsSdkInitialized());
    const auto lines = rig.Lines(kInitializer);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.starts_with("ERR EDSDK initialization failed: ");
                            }),
              1);
}

TEST(DiagnosticsStartupSimTest, EndOfInputAfterBlankLinesStopsTheHostWithOnlyTheReadyLine) {
    DiagnosticsSimRig rig(CameraSimHarness::Scenario(1));
    rig.Compose();
    // Three kinds of blank line: empty, spaces only, and a no-break space in UTF-8. None of them
    // may be answered, not even with an error, so the ready event remains the only API line.
    auto run = RunOver(rig, {"", "   ", "\xC2\xA0"});

    ASSERT_TRUE(run.WaitForStopRequest());

    EXPECT_EQ(rig.ApiJsons().size(), 1u);
    EXPECT_EQ(rig.Lines(DiagnosticsConsoleService::kSourceContext).back(), "INF EOF on stdin, shutting down");
}

TEST(DiagnosticsStartupSimTest, RequestsAreAnsweredInTurnUntilShutdown) {
    DiagnosticsSimRig rig(CameraSimHarness::Scenario(1));
    rig.Compose();
    auto run = RunOver(rig, {R"({"id":"1","method":"ping"})", R"({"id":"2","method":"get_capabilities"})",
                             R"({"id":"3","method":"shutdown"})"});

    // Four lines are the ready event and one answer to each of the three requests.
    ASSERT_TRUE(Lumiq::Testing::WaitUntil([&] { return rig.ApiJsons().size() == 4; }));
    // Waited for separately, because seeing the last answer does not show that the stop has been
    // requested yet.
    ASSERT_TRUE(Lumiq::Testing::WaitUntil(
        [&] { return rig.harness.lifetime->StopRequested().IsCancellationRequested(); }));
    const auto jsons = rig.ApiJsons();
    // Index 0 holds the ready event, so the answer at index i belongs to the request with id i:
    // jsons[2] answers "2", get_capabilities.
    for (std::size_t i = 1; i < jsons.size(); ++i) {
        const auto answer = Lumiq::Json::ParseJson(jsons[i]);
        EXPECT_EQ(Text(answer, "id"), std::to_string(i));
        EXPECT_TRUE(answer.Find("ok")->GetBool()) << jsons[i];
    }
    EXPECT_NE(jsons[2].find(R"("runtimeSupport":{"downloadFile":true,"runSpeedTest":true})"),
              std::string::npos)
        << jsons[2];
}

TEST(DiagnosticsStartupSimTest, FailingInputIsLoggedCriticalAndStopsTheHost) {
    DiagnosticsSimRig rig(CameraSimHarness::Scenario(1));
    rig.Compose();
    ConsoleServiceRun run(rig, std::make_shared<FailingLineSource>());

    ASSERT_TRUE(run.WaitForStopRequest());

    // The worker has dealt with the read's exception itself, so waiting on its task brings none
    // back.
    EXPECT_NO_THROW(run.worker->ExecuteTask().Wait(Lumiq::Coord::CancellationToken::None()));
    EXPECT_EQ(rig.Lines(DiagnosticsConsoleService::kSourceContext).back(),
              "FTL Unexpected error in diagnostics console service, shutting down");
}

TEST(DiagnosticsStartupSimTest, StopWhileWaitingForInputEndsQuietlyAndStopsTheHost) {
    DiagnosticsSimRig rig(CameraSimHarness::Scenario(1));
    rig.Compose();
    ConsoleServiceRun run(rig, std::make_shared<SilentLineSource>());
    // The ready event marks the end of the start-up's output, so the stop meets the worker at its
    // input and not in the middle of opening the camera.
    ASSERT_TRUE(Lumiq::Testing::WaitUntil([&] { return rig.ApiJsons().size() == 1; }));

    run.worker->StopAsync(rig.harness.Bound());

    ASSERT_TRUE(run.WaitForStopRequest());
    EXPECT_NO_THROW(run.worker->ExecuteTask().Wait(Lumiq::Coord::CancellationToken::None()));
    // The debug line shows that the worker tells a cancelled read from a failed one, which would
    // have ended in the "FTL" line of the test above.
    EXPECT_EQ(rig.Lines(DiagnosticsConsoleService::kSourceContext).back(),
              "DBG Stopping signal received, exiting diagnostics console service");
}

// The start-up's first line is the worker's start-up step: there when the start returns, and written
// once, the rest of the start-up following it on the worker's thread.
TEST(DiagnosticsStartupSimTest, TheStartLineIsWrittenBeforeTheStartReturnsAndOnlyOnce) {
    DiagnosticsSimRig rig(CameraSimHarness::Scenario(1));
    rig.Compose();
    ConsoleServiceRun run(rig, std::make_shared<SilentLineSource>());

    // Read without any wait: the line has to be there as soon as the constructor, and with it
    // StartAsync, has returned.
    const auto early = rig.Lines(kInitializer);
    ASSERT_FALSE(early.empty());
    EXPECT_EQ(early.front(), "INF Initializing application in diagnostics mode...");
    // The count is taken only after the ready event, so that a second copy written by the later
    // part of the start-up would be seen.
    ASSERT_TRUE(Lumiq::Testing::WaitUntil([&] { return rig.ApiJsons().size() == 1; }));
    const auto lines = rig.Lines(kInitializer);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "INF Initializing application in diagnostics mode..."),
              1);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(lines[1].starts_with("INF Build info: ")) << lines[1];
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Dispatcher
