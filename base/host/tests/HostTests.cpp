#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/coord/Sleep.hpp"
#include "base/coord/ThreadRegistry.hpp"
#include "base/host/ApplicationLifetime.hpp"
#include "base/host/BackgroundWorker.hpp"
#include "base/host/Host.hpp"
#include "base/host/ProcessFailureMark.hpp"
#include "base/log/CapturingSink.hpp"
#include "base/log/LogPipeline.hpp"
#include "base/log/Logger.hpp"
#include "testing/Journal.hpp"

namespace Lumiq::Host {
namespace {

using namespace std::chrono_literals;
using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;
using Lumiq::Coord::OperationCanceledException;
using Lumiq::Log::CapturingSink;
using Lumiq::Log::LogLevel;

using Lumiq::Testing::Journal;

class RecordingService : public IHostedService {
  public:
    RecordingService(std::string name, Journal& journal, bool failStart = false)
        : name_(std::move(name)), journal_(journal), failStart_(failStart) {}

    std::string Name() const override { return name_; }
    void StartAsync(const CancellationToken&) override {
        journal_.Add("start " + name_);
        if (failStart_) {
            throw std::runtime_error("start of " + name_ + " failed");
        }
    }
    void StopAsync(const CancellationToken&) override { journal_.Add("stop " + name_); }

  private:
    std::string name_;
    Journal& journal_;
    bool failStart_;
};

class LambdaWorker : public BackgroundWorker {
  public:
    LambdaWorker(std::string name, std::function<void(const CancellationToken&)> body)
        : BackgroundWorker(std::move(name)), body_(std::move(body)) {}

  protected:
    void ExecuteAsync(const CancellationToken& stoppingToken) override { body_(stoppingToken); }

  private:
    std::function<void(const CancellationToken&)> body_;
};

// A body that runs until its stop token fires, as a well-behaved worker does.
void RunUntilStopped(const CancellationToken& stoppingToken) {
    stoppingToken.WaitFor(10s);
}

struct HostFixture : ::testing::Test {
    HostFixture() {
        Lumiq::Log::LogPipelineOptions options;
        options.sinks.push_back(sink);
        pipeline = Lumiq::Log::LogPipeline::Create(std::move(options));
        Lumiq::Host::ProcessFailureMark::ResetForTests();
    }

    std::unique_ptr<Host> MakeHost(std::chrono::nanoseconds stopTimeout = 5s) {
        auto host = std::make_unique<Host>(lifetime, Lumiq::Log::Logger(pipeline, "Test.Host"), stopTimeout);
        stoppingRegistration = lifetime->ApplicationStopping().Register([this] { journal.Add("stopping"); });
        stoppedRegistration = lifetime->ApplicationStopped().Register([this] { journal.Add("stopped"); });
        return host;
    }

    // Runs the host on a thread of its own, as the server does beside its main loop.
    void RunInBackground(Host& host) {
        runner = std::thread([this, &host] {
            try {
                host.RunAsync(CancellationToken::None());
            } catch (...) {
                runFailure = std::current_exception();
            }
        });
    }

    // Waits for the host to stop on its own; if it does not, stops it so the test fails instead of hanging.
    void JoinRunner() {
        const bool stoppedOnItsOwn = lifetime->WaitForApplicationStopped(5s);
        if (!stoppedOnItsOwn) {
            lifetime->StopApplication();
        }
        runner.join();
        EXPECT_TRUE(stoppedOnItsOwn) << "the host did not stop";
    }

    ~HostFixture() override {
        if (runner.joinable()) {
            lifetime->StopApplication();
            runner.join();
        }
    }

    std::vector<std::string> ErrorMessages() const {
        std::vector<std::string> errors;
        for (const auto& event : sink->Events()) {
            if (event.Level() == LogLevel::Error) {
                errors.push_back(event.RenderMessage());
            }
        }
        return errors;
    }

    Journal journal;
    std::shared_ptr<CapturingSink> sink = std::make_shared<CapturingSink>();
    std::shared_ptr<Lumiq::Log::LogPipeline> pipeline;
    std::shared_ptr<ApplicationLifetime> lifetime = std::make_shared<ApplicationLifetime>();
    Lumiq::Coord::CancellationTokenRegistration stoppingRegistration;
    Lumiq::Coord::CancellationTokenRegistration stoppedRegistration;
    std::thread runner;
    std::exception_ptr runFailure;
};

// Starts run in registration order; on a stop request stopping fires, the workers stop in reverse
// order, then stopped fires.
TEST_F(HostFixture, StartsInOrderAndStopsInReverseBetweenStoppingAndStopped) {
    auto host = MakeHost();
    for (const char* name : {"A", "B", "C"}) {
        host->AddHostedService(std::make_shared<RecordingService>(name, journal));
    }
    RunInBackground(*host);
    while (journal.Entries().size() < 3) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(lifetime->ApplicationStopping().IsCancellationRequested());
    lifetime->StopApplication();
    lifetime->StopApplication();
    JoinRunner();
    EXPECT_FALSE(runFailure);
    const std::vector<std::string> expected{"start A", "start B", "start C", "stopping",
                                            "stop C",  "stop B",  "stop A",  "stopped"};
    EXPECT_EQ(journal.Entries(), expected);
    EXPECT_FALSE(Lumiq::Host::ProcessFailureMark::IsSet());
}

// A failed start: later workers are not started, the started ones are stopped in reverse order,
// stopped still fires, and the start's failure reaches the caller.
TEST_F(HostFixture, FailedStartStopsTheStartedWorkersAndStillFiresStopped) {
    auto host = MakeHost();
    host->AddHostedService(std::make_shared<RecordingService>("A", journal));
    host->AddHostedService(std::make_shared<RecordingService>("B", journal));
    host->AddHostedService(std::make_shared<RecordingService>("Broken", journal, true));
    host->AddHostedService(std::make_shared<RecordingService>("Never", journal));
    EXPECT_THROW(host->RunAsync(CancellationToken::None()), std::runtime_error);
    const std::vector<std::string> expected{"start A", "start B", "start Broken", "stopping",
                                            "stop B",  "stop A",  "stopped"};
    EXPECT_EQ(journal.Entries(), expected);
    EXPECT_TRUE(lifetime->ApplicationStopped().IsCancellationRequested());
}

// A worker asks for the stop from its own thread: the request only signals and returns, and the
// host's own thread runs the stop (stopping, the worker's stop, stopped).
TEST_F(HostFixture, StopRequestedFromAWorkerThread) {
    auto host = MakeHost();
    std::atomic<bool> requestReturned{false};
    std::atomic<std::int32_t> workerThread{0};
    std::atomic<std::int32_t> stoppingThread{0};
    auto stoppingProbe = lifetime->ApplicationStopping().Register(
        [&] { stoppingThread = Lumiq::Coord::ThreadRegistry::CurrentManagedThreadId(); });
    host->AddHostedService(std::make_shared<RecordingService>("Front", journal));
    host->AddHostedService(std::make_shared<LambdaWorker>("Requester", [&](const CancellationToken& stop) {
        workerThread = Lumiq::Coord::ThreadRegistry::CurrentManagedThreadId();
        lifetime->StopApplication();
        requestReturned = true;
        RunUntilStopped(stop);
        journal.Add("Requester body ended");
    }));
    RunInBackground(*host);
    JoinRunner();
    EXPECT_TRUE(requestReturned);
    EXPECT_NE(stoppingThread.load(), 0);
    EXPECT_NE(stoppingThread.load(), workerThread.load()) << "the stop ran on the requesting worker's thread";
    const std::vector<std::string> expected{"start Front", "stopping", "Requester body ended", "stop Front",
                                            "stopped"};
    EXPECT_EQ(journal.Entries(), expected);
}

// A body that fails, or that is cancelled while nobody is stopping, is logged at Error and stops the
// application; a cancellation during the stop is the normal end and logs nothing.
TEST_F(HostFixture, WorkerThatFailsIsLoggedAndStopsTheApplication) {
    struct Case {
        const char* name;
        std::function<void(const CancellationToken&)> body;
    };
    const std::vector<Case> cases{
        {"Thrower", [](const CancellationToken&) { throw std::runtime_error("body broke"); }},
        {"SelfCancelled",
         [](const CancellationToken&) {
             CancellationTokenSource own;
             own.Cancel();
             own.Token().ThrowIfCancellationRequested();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lifetime = std::make_shared<ApplicationLifetime>();
        sink->Clear();
        auto host = MakeHost();
        host->AddHostedService(std::make_shared<LambdaWorker>(c.name, c.body));
        host->AddHostedService(std::make_shared<LambdaWorker>("Quiet", [](const CancellationToken& stop) {
            Lumiq::Coord::Sleep(10s, stop);  // ends with a cancellation during the stop
        }));
        RunInBackground(*host);
        JoinRunner();
        EXPECT_FALSE(runFailure);
        const auto errors = ErrorMessages();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.name), std::string::npos) << errors[0];
    }
}

// A worker that ignores its stop token cannot hold the process: the deadline ends the wait for it,
// the workers before it are still stopped and stopped fires.
TEST_F(HostFixture, StopDeadlineBoundsAWorkerThatDoesNotStop) {
    auto host = MakeHost(50ms);
    // Shared with the worker's thread, which outlives this test's frame.
    auto release = std::make_shared<std::atomic<bool>>(false);
    host->AddHostedService(std::make_shared<RecordingService>("First", journal));
    host->AddHostedService(std::make_shared<LambdaWorker>("Stubborn", [release](const CancellationToken&) {
        while (!*release) {
            std::this_thread::sleep_for(1ms);
        }
    }));
    host->AddHostedService(std::make_shared<LambdaWorker>("Polite", RunUntilStopped));
    const auto started = std::chrono::steady_clock::now();
    RunInBackground(*host);
    lifetime->StopApplication();
    JoinRunner();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    const std::vector<std::string> expected{"start First", "stopping", "stop First", "stopped"};
    EXPECT_EQ(journal.Entries(), expected);
    bool warned = false;
    for (const auto& event : sink->Events()) {
        warned = warned || (event.Level() == LogLevel::Warning &&
                            event.RenderMessage().find("Stubborn") != std::string::npos);
    }
    EXPECT_TRUE(warned);
    // The process must not report an orderly end when a worker was left running.
    EXPECT_TRUE(Lumiq::Host::ProcessFailureMark::IsSet());
    *release = true;
}

TEST_F(HostFixture, WorkerBodyRunsOnItsOwnNamedThread) {
    auto host = MakeHost();
    std::string threadName;
    std::int32_t threadId = 0;
    host->AddHostedService(std::make_shared<LambdaWorker>("NamedWorker", [&](const CancellationToken& stop) {
        threadName = Lumiq::Coord::ThreadRegistry::CurrentThreadName();
        threadId = Lumiq::Coord::ThreadRegistry::CurrentManagedThreadId();
        RunUntilStopped(stop);
    }));
    host->StartAsync(CancellationToken::None());
    lifetime->StopApplication();
    host->StopAsync(CancellationToken::None());
    EXPECT_EQ(threadName, "NamedWorker");
    EXPECT_NE(threadId, Lumiq::Coord::ThreadRegistry::CurrentManagedThreadId());
}

}  // namespace
}  // namespace Lumiq::Host
