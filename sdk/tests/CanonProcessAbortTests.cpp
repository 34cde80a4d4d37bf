/*
 * Checks the path from an abort request to the end of the process: ask the host to stop if a grace
 * is configured, wait for it up to that grace, then terminate whatever happened. A scripted
 * lifetime plays the host, and the fake terminator throws instead of ending the test process. Each
 * table row sets the grace and the host's answer, and expects a number of stop requests and the
 * complete log.
 */
#include "sdk/Canon/CanonProcessAbort.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/host/ApplicationLifetime.hpp"
#include "sdk/tests/FakeProcessTerminator.hpp"
#include "settings/Configuration/LumiqServerConfiguration.hpp"
#include "testing/CapturedLog.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::Canon {
namespace {

using Lumiq::Log::LogLevel;
using Lumiq::Testing::CapturedLine;

// How the host answers the stop request during the grace.
enum class HostAnswer { Ignores, StopsInTime, RequestThrows };

// A lifetime whose stop request may fail and whose stopped signal the test fires.
class ScriptedLifetime final : public Lumiq::Host::IHostApplicationLifetime {
  public:
    explicit ScriptedLifetime(HostAnswer answer) : answer_(answer) {}
    Lumiq::Coord::CancellationToken StopRequested() const override { return inner_.StopRequested(); }
    Lumiq::Coord::CancellationToken ApplicationStopping() const override {
        return inner_.ApplicationStopping();
    }
    Lumiq::Coord::CancellationToken ApplicationStopped() const override {
        return inner_.ApplicationStopped();
    }
    void StopApplication() override {
        // Counted before the possible throw, so a request that fails still counts as made.
        ++stopRequests;
        if (answer_ == HostAnswer::RequestThrows) {
            throw std::runtime_error("host is gone");
        }
        // The stopped signal fires before this call returns, so the row needs no second thread and
        // no timing. With Ignores neither branch is taken and the signal never comes.
        if (answer_ == HostAnswer::StopsInTime) {
            inner_.NotifyStopped();
        }
    }
    std::atomic<int> stopRequests{0};

  private:
    const HostAnswer answer_;
    // Supplies the tokens only. StopApplication() is not passed on to it.
    Lumiq::Host::ApplicationLifetime inner_;
};

// `expectedLines` is the whole log in order, so an extra line fails the row too.
struct AbortCase {
    const char* name;
    std::int32_t graceSeconds;
    HostAnswer answer;
    int expectedStopRequests;
    std::vector<CapturedLine> expectedLines;
};

class CanonProcessAbortTest : public testing::TestWithParam<AbortCase> {};

TEST_P(CanonProcessAbortTest, WaitsForTheHostAsToldThenAlwaysTerminatesWithTheReason) {
    const AbortCase& c = GetParam();
    Lumiq::Testing::CapturedLog log;
    auto configuration = std::make_shared<Configuration::LumiqServerConfiguration>();
    configuration->SetEdsdkWatchdogAbortGraceSeconds(c.graceSeconds);
    auto lifetime = std::make_shared<ScriptedLifetime>(c.answer);
    auto terminator = std::make_shared<Canon::FakeProcessTerminator>();
    CanonProcessAbort processAbort(terminator, lifetime, configuration, log.Factory());

    // The terminator's exception has to pass through Abort; it shows that termination was reached
    // even when the host's own stop request threw.
    EXPECT_THROW(processAbort.Abort("the reason"), Canon::ProcessTerminatedForTest);

    EXPECT_EQ(terminator->Reason(), "the reason");
    EXPECT_EQ(lifetime->stopRequests.load(), c.expectedStopRequests);
    EXPECT_EQ(log.Lines(), c.expectedLines);
}

// The text contains the grace, so only rows with a grace of 1 can use it.
const CapturedLine kRequesting{LogLevel::Warning,
                               "Requesting application shutdown before aborting, waiting up to 1s.", false};

// With a grace of 0 or -3 the host would stop if asked, yet no request and no log line may appear.
// No fake clock is passed in, so a longer grace would slow the HostNotStoppedInTime row. The final
// flag of a line is true only where StopApplication throws.
INSTANTIATE_TEST_SUITE_P(
    Abort, CanonProcessAbortTest,
    testing::Values(
        AbortCase{"NoGraceMakesNoStopRequest", 0, HostAnswer::StopsInTime, 0, {}},
        AbortCase{"NegativeGraceMakesNoStopRequest", -3, HostAnswer::StopsInTime, 0, {}},
        AbortCase{"HostStoppedInTime",
                  1,
                  HostAnswer::StopsInTime,
                  1,
                  {kRequesting,
                   {LogLevel::Warning, "Application stopped cleanly. Aborting the process now.", false}}},
        AbortCase{
            "HostNotStoppedInTime",
            1,
            HostAnswer::Ignores,
            1,
            {kRequesting,
             {LogLevel::Warning, "Application did not stop within 1s. Aborting the process now.", false}}},
        AbortCase{"StopRequestFails",
                  1,
                  HostAnswer::RequestThrows,
                  1,
                  {kRequesting,
                   {LogLevel::Warning, "Could not wait for a clean stop. Aborting the process now.", true}}}),
    [](const testing::TestParamInfo<AbortCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Lumiqhost::Canon
