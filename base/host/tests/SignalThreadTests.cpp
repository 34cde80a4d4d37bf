#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/host/ApplicationLifetime.hpp"
#include "base/host/SignalThread.hpp"
#include "testing/CapturedProcessLog.hpp"

namespace Lumiq::Host {
namespace {

using namespace std::chrono_literals;

// As main does: block the stop signals before any test makes a thread, so every thread of this
// program inherits the block and a process-directed signal can only reach a signal thread.
class PrepareProcessEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { SignalThread::PrepareProcess(); }
};

[[maybe_unused]] ::testing::Environment* const kPrepareProcess =
    ::testing::AddGlobalTestEnvironment(new PrepareProcessEnvironment);

TEST(SignalThread, InterruptAndTerminateBecomeAStopRequest) {
    for (int signal : {SIGINT, SIGTERM}) {
        auto lifetime = std::make_shared<ApplicationLifetime>();
        SignalThread signals(lifetime, {});
        ASSERT_EQ(::kill(::getpid(), signal), 0);
        EXPECT_TRUE(lifetime->StopRequested().WaitFor(5s)) << "signal " << signal;
        EXPECT_FALSE(lifetime->ApplicationStopping().IsCancellationRequested());
    }
}

// A failing callback on the stop request runs on the signal thread: it is logged, the stop request
// stands, and neither the thread nor the process goes down with it.
TEST(SignalThread, AFailingStopCallbackIsLoggedAndTheProcessLives) {
    Lumiq::Testing::CapturedProcessLog log;
    auto lifetime = std::make_shared<ApplicationLifetime>();
    auto broken =
        lifetime->StopRequested().Register([] { throw std::runtime_error("stop callback failed"); });
    {
        SignalThread signals(lifetime, {});
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        EXPECT_TRUE(lifetime->StopRequested().WaitFor(5s));
        const std::vector<std::string> failures = log.WaitForCallbackFailures(1);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(failures[0].find("stop callback failed"), std::string::npos) << failures[0];
    }  // the signal thread still ends and joins
}

TEST(SignalThread, WritingToAClosedPipeFailsInsteadOfKillingTheProcess) {
    auto lifetime = std::make_shared<ApplicationLifetime>();
    SignalThread signals(lifetime, {});
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const char byte = 'x';
    EXPECT_EQ(::write(fds[1], &byte, 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(fds[1]);
    EXPECT_FALSE(lifetime->StopRequested().IsCancellationRequested());
}

}  // namespace
}  // namespace Lumiq::Host
