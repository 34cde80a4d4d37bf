// What ends a diagnostics front end's input: the host's stop request or the worker's own token.

#include <gtest/gtest.h>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/host/ApplicationLifetime.hpp"
#include "diagnostics/engine/Services/FrontEndStopping.hpp"

namespace Lumiqhost::Diagnostics::Services {
namespace {

using Lumiq::Coord::CancellationTokenSource;

// Cancels one side of a linked token source per test and checks both directions. Cancelling the
// worker's token or asking the lifetime to stop ends the linked token, while the side that was not
// touched stays uncancelled.
TEST(FrontEndStoppingTest, TheStopRequestEndsTheInputBeforeTheHostStopsTheWorker) {
    Lumiq::Host::ApplicationLifetime lifetime;
    CancellationTokenSource worker;
    const CancellationTokenSource stopping = FrontEndStopping::Link(worker.Token(), lifetime);
    // Rules out a link that is cancelled from birth, which would let the check after the stop
    // request pass for nothing.
    EXPECT_FALSE(stopping.Token().IsCancellationRequested());
    lifetime.StopApplication();
    EXPECT_TRUE(stopping.Token().IsCancellationRequested());
    EXPECT_FALSE(worker.Token().IsCancellationRequested());
}

TEST(FrontEndStoppingTest, TheWorkerTokenEndsTheInputWithoutAStopRequest) {
    Lumiq::Host::ApplicationLifetime lifetime;
    CancellationTokenSource worker;
    const CancellationTokenSource stopping = FrontEndStopping::Link(worker.Token(), lifetime);
    worker.Cancel();
    EXPECT_TRUE(stopping.Token().IsCancellationRequested());
    // Cancellation flows one way: a worker that ends must not look like a stop request to the rest
    // of the host.
    EXPECT_FALSE(lifetime.StopRequested().IsCancellationRequested());
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Services
