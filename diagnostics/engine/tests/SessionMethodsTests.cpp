// ping, get_build_info, get_capabilities and shutdown over fakes, through the real dispatcher and writer.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/host/ApplicationLifetime.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/State/CanonStateStore.hpp"
#include "diagnostics/contract/json/UtcDateTime.hpp"
#include "diagnostics/engine/DependencyInjection/GeneratedDiagnosticsHandlers.hpp"
#include "diagnostics/engine/Features/Meta/CommandDescriptorProvider.hpp"
#include "diagnostics/engine/Features/Meta/ShutdownDiagnosticsHandler.hpp"
#include "diagnostics/engine/tests/DiagnosticsApiCapture.hpp"
#include "diagnostics/engine/tests/FakeBuildVersions.hpp"
#include "diagnostics/engine/tests/FakeDiagnosticsHandler.hpp"
#include "sdk/Canon/EdsdkRunState.hpp"

namespace Lumiqhost::Diagnostics::Features::Meta {
namespace {

using Contracts::Requests::DiagnosticsApiRequest;
using Diagnostics::DiagnosticsApiCapture;
using Lumiq::Coord::CancellationToken;

// The session methods as the registration makes them, over a store without cameras.
class SessionMethodsTest : public ::testing::Test {
  protected:
    // Order matters here: the logger factory must exist before the state store that takes it, and
    // the state store before the camera state built on it. `AddGeneratedDiagnosticsHandlers` comes
    // after every service is filled in, because the handlers are made from `services_`.
    SessionMethodsTest() {
        services_.Lifetime = lifetime_;
        services_.Loggers = std::make_shared<Lumiq::Log::LoggerFactory>(capture_.pipeline);
        services_.GitVersion = MadeUpGitVersion();
        services_.VersionResolver =
            std::make_shared<Canon::FakeEdsdkVersionResolver>(Diagnostics::kFakeEdsdkVersion);
        services_.ResponseWriter = capture_.writer;
        services_.Camera.StateStore = std::make_shared<Canon::State::CanonStateStore>(
            *services_.Loggers, std::make_shared<Canon::EdsdkRunState>());
        services_.CameraState =
            std::make_shared<Services::DiagnosticsCameraState>(services_.Camera.StateStore);
        // The handle goes in empty because the descriptors are made from the handler list, and
        // that list only exists once the handlers have been made from these same services. It
        // breaks the circle: the handlers come first and their list is handed over afterwards.
        services_.CommandDescriptors = std::make_shared<CommandDescriptorProviderHandle>();
        auto handlers = DependencyInjection::AddGeneratedDiagnosticsHandlers(services_);
        // Without this call `get_capabilities` could not list the commands, since `Get()` on a
        // handle that has no handlers throws `std::logic_error`.
        services_.CommandDescriptors->SetHandlers(handlers);
        dispatcher_ = std::make_unique<Dispatcher::DiagnosticsDispatcher>(handlers, capture_.writer,
                                                                          capture_.Logger("Dispatcher"));
    }

    // The one answer to `method` (its JSON text), sent with parameters that every session method ignores.
    std::string Call(const std::string& method, const CancellationToken& token = CancellationToken::None()) {
        // Answers pile up in the capture over a whole test, so one call is checked by growth from
        // this count and not by an absolute size. That lets a test call several methods in a row,
        // as the build info test does.
        const std::size_t before = capture_.ApiJsons().size();
        dispatcher_->DispatchAsync(
            DiagnosticsApiRequest("id-" + method, method,
                                  Contracts::Json::RawJson::Parse("{\"index\":[1,2]}")),
            token);
        const auto answers = capture_.ApiJsons();
        // `EXPECT_EQ` and not `ASSERT_EQ`, because GoogleTest's fatal assertions return without a
        // value and so cannot be used in a function that returns a string.
        EXPECT_EQ(answers.size(), before + 1);
        // The id sent was built from the method name, so a match shows that the answer belongs to
        // this request: for `ping` it is `id-ping`.
        EXPECT_EQ(DiagnosticsApiCapture::Text(Lumiq::Json::ParseJson(answers.back()), {"id"}),
                  "id-" + method);
        return answers.back();
    }

    // Declared first because the constructor takes its pipeline, writer and logger from here.
    // Members are destroyed in reverse order, so the dispatcher and the services go before the
    // capture does.
    DiagnosticsApiCapture capture_;
    std::shared_ptr<Lumiq::Host::ApplicationLifetime> lifetime_ =
        std::make_shared<Lumiq::Host::ApplicationLifetime>();
    DependencyInjection::DiagnosticsServices services_;
    std::unique_ptr<Dispatcher::DiagnosticsDispatcher> dispatcher_;
};

TEST_F(SessionMethodsTest, PingAnswersTheUtcTimeWithoutCameraOrSdk) {
    const auto answer = Lumiq::Json::ParseJson(Call("ping"));
    const std::string stamp = DiagnosticsApiCapture::Text(answer, {"result", "timestampUtc"});
    // Two separate checks: the text must carry the UTC suffix `Z`, and it must also parse back as
    // a time. The value itself is not compared.
    EXPECT_TRUE(stamp.ends_with("Z")) << stamp;
    EXPECT_TRUE(Contracts::Json::UtcDateTime::FromIsoText(stamp).has_value()) << stamp;
}

TEST_F(SessionMethodsTest, BuildInfoAndCapabilitiesReportTheSameBuild) {
    const auto buildInfo = Call("get_build_info");
    const auto capabilities = Call("get_capabilities");
    const std::string expected =
        R"({"date":"2026-01-02T03:04:05\u002B00:00","branch":"rig-branch","commit":"abc1234",)"
        R"("version":"1.2.3\u002Brig-branch.abc1234","edsdk":"13.17.0"})";
    // The same text is searched under two keys, `result` here and `buildInfo` below, so the two
    // methods cannot drift apart. The trailing comma requires the object to end right after
    // `edsdk`, with another member following.
    EXPECT_NE(buildInfo.find("\"result\":" + expected + ","), std::string::npos) << buildInfo;
    EXPECT_NE(capabilities.find("\"buildInfo\":" + expected + ","), std::string::npos) << capabilities;
    const auto result = Lumiq::Json::ParseJson(capabilities);
    // Read through the parser, so the escaped plus sign is a plain `+` again, unlike in the text
    // searches above.
    EXPECT_EQ(DiagnosticsApiCapture::Text(result, {"result", "apiVersion"}), "1.2.3+rig-branch.abc1234");
    EXPECT_EQ(DiagnosticsApiCapture::Text(result, {"result", "defaultSelection"}), "first camera (index 0)");
}

TEST_F(SessionMethodsTest, CapabilitiesWithoutActiveCameraCannotRunCameraMethods) {
    // Selecting an index does not by itself make a camera active: the store has no cameras, so
    // both runtime flags must still be false.
    services_.CameraState->SetActiveCameraIndex(0);  // a position the (absent) list lacks
    const auto answer = Call("get_capabilities");
    EXPECT_NE(answer.find(R"("runtimeSupport":{"downloadFile":false,"runSpeedTest":false})"),
              std::string::npos)
        << answer;
}

TEST_F(SessionMethodsTest, CapabilitiesListEveryMethodByNameWithItsParameters) {
    const auto answer = Call("get_capabilities");
    // One contiguous text pins three things: methods are sorted by name and not by registration,
    // parameters keep their schema order (`volumeName` before `fileName`), and a method without a
    // schema gets `null` instead of an empty object. The closing `]}` also makes `commands` the
    // last member of its object.
    EXPECT_NE(
        answer.find(
            R"("commands":[{"method":"download_file","parameters":{"volumeName":"string","fileName":"string"}},)"
            R"({"method":"get_build_info","parameters":null},)"
            R"({"method":"get_camera_health","parameters":{"includeRecommendations":"bool"}},)"
            R"({"method":"get_camera_identity","parameters":null},)"
            R"({"method":"get_capabilities","parameters":null},)"
            R"({"method":"get_storage_info","parameters":{"volumeName":"string?"}},)"
            R"({"method":"list_cameras","parameters":null},{"method":"ping","parameters":null},)"
            R"({"method":"probe_camera","parameters":null},)"
            R"({"method":"run_speed_test","parameters":{"volumeName":"string"}},)"
            R"({"method":"select_camera","parameters":{"index":"int?","port":"string?","model":"string?"}},)"
            R"({"method":"shutdown","parameters":null}]})"),
        std::string::npos)
        << answer;
}

TEST_F(SessionMethodsTest, CancelledVersionWaitIsTheDispatchsCancellation) {
    Lumiq::Coord::CancellationTokenSource cancelled;
    // Cancelled before the dispatch begins, so the outcome does not depend on timing.
    cancelled.Cancel();
    for (const std::string method : {"get_build_info", "get_capabilities"}) {
        EXPECT_THROW(
            dispatcher_->DispatchAsync(DiagnosticsApiRequest("x", method, std::nullopt), cancelled.Token()),
            Lumiq::Coord::OperationCanceledException)
            << method;
    }
    // Cancellation leaves as an exception only: neither method may write a result or an error
    // answer for it.
    EXPECT_TRUE(capture_.ApiJsons().empty());
}

TEST_F(SessionMethodsTest, ShutdownAnswersBeforeItAsksTheHostToStop) {
    // Starts as true so that the test also fails if the handler never answers; only the recorder
    // can set it to false.
    bool stopRequestedAtAnswer = true;
    capture_.sink->Clear();
    const auto answer = [&] {
        struct Recorder : Protocol::IDiagnosticsResponseWriter {
            Protocol::IDiagnosticsResponseWriter* inner;
            std::shared_ptr<Lumiq::Host::ApplicationLifetime> lifetime;
            bool* stopRequested;
            // The flag is read before the answer is passed on, so it shows the host's state at the
            // moment the handler answers. The answer then goes to the real writer, which lets the
            // test check its JSON too.
            void WriteResponseAsync(
                const std::string& id,
                std::shared_ptr<const Contracts::Results::Common::IDiagnosticsApiResult> r) override {
                *stopRequested = lifetime->StopRequested().IsCancellationRequested();
                inner->WriteResponseAsync(id, std::move(r));
            }
            void WriteEventAsync(
                const std::string&,
                std::shared_ptr<const Contracts::Results::Common::IDiagnosticsApiData>) override {}
            void WriteErrorAsync(const std::string&, const std::string&, const std::string&) override {}
        } recorder;
        recorder.inner = capture_.writer.get();
        recorder.lifetime = lifetime_;
        recorder.stopRequested = &stopRequestedAtAnswer;
        // The handler is called directly and not through the dispatcher, because the dispatcher
        // was built with the capture's own writer and the recorder has to take its place.
        ShutdownDiagnosticsHandler(services_).ExecuteAsync(
            DiagnosticsApiRequest("s", "shutdown", std::nullopt), recorder, CancellationToken::None());
        return capture_.ApiJsons();
    }();
    EXPECT_FALSE(stopRequestedAtAnswer);
    EXPECT_TRUE(lifetime_->StopRequested().IsCancellationRequested());
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_NE(answer[0].find(R"("result":{"shuttingDown":true})"), std::string::npos) << answer[0];
}

TEST_F(SessionMethodsTest, ShutdownStopsTheHostEvenWhenTheAnswerFails) {
    struct FailingWriter : Protocol::IDiagnosticsResponseWriter {
        void WriteResponseAsync(
            const std::string&,
            std::shared_ptr<const Contracts::Results::Common::IDiagnosticsApiResult>) override {
            // Stands for an output that can no longer be written to. The handler must let this
            // exception through to its caller and still request the stop.
            throw std::runtime_error("console gone");
        }
        void WriteEventAsync(
            const std::string&,
            std::shared_ptr<const Contracts::Results::Common::IDiagnosticsApiData>) override {}
        void WriteErrorAsync(const std::string&, const std::string&, const std::string&) override {}
    } failing;
    EXPECT_THROW(
        ShutdownDiagnosticsHandler(services_).ExecuteAsync(
            DiagnosticsApiRequest("s", "shutdown", std::nullopt), failing, CancellationToken::None()),
        std::runtime_error);
    EXPECT_TRUE(lifetime_->StopRequested().IsCancellationRequested());
}

TEST(CommandDescriptorProviderTest, OrdersByCharacterCodeStablyWithEachSchema) {
    const Contracts::Json::OrderedMap<std::string> schema{{"volumeName", "string"}, {"fileName", "string"}};
    using Diagnostics::FakeDiagnosticsHandler;
    const std::vector<std::shared_ptr<IDiagnosticsHandler>> handlers{
        std::make_shared<FakeDiagnosticsHandler>("ping"), std::make_shared<FakeDiagnosticsHandler>("Zed"),
        std::make_shared<FakeDiagnosticsHandler>("download_file", nullptr, schema),
        std::make_shared<FakeDiagnosticsHandler>("get_build_info")};
    const CommandDescriptorProvider provider(handlers);
    std::vector<std::string> names;
    for (const auto& descriptor : provider.Descriptors()) {
        names.push_back(descriptor.Method());
    }
    // Plain character order puts upper case first: `Z` is 90 and `d` is 100, so `Zed` precedes
    // `download_file`. A sort that ignored case would put it last.
    EXPECT_EQ(names, (std::vector<std::string>{"Zed", "download_file", "get_build_info", "ping"}));
    // Position 1 is `download_file` after sorting, though it was handed in third, so the schema
    // must have moved along with its method.
    EXPECT_EQ(provider.Descriptors()[1].Parameters(), schema);
    EXPECT_FALSE(provider.Descriptors()[0].Parameters().has_value());
}

TEST(CommandDescriptorProviderHandleTest, MadeOnceAndOnlyAfterTheHandlersWereHandedOver) {
    CommandDescriptorProviderHandle handle;
    // Asking too early is an error rather than an empty list, so a wrong wiring order shows up at
    // once.
    EXPECT_THROW(handle.Get(), std::logic_error);
    const std::vector<std::shared_ptr<IDiagnosticsHandler>> handlers{
        std::make_shared<Diagnostics::FakeDiagnosticsHandler>("ping")};
    handle.SetHandlers(handlers);
    // Addresses are compared, not contents: the second `Get()` must return the very same provider
    // and not an equal new one.
    const CommandDescriptorProvider* first = &handle.Get();
    EXPECT_EQ(&handle.Get(), first);
    ASSERT_EQ(first->Descriptors().size(), 1u);
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Features::Meta
