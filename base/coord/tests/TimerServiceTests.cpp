#include "base/coord/TimerService.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <system_error>
#include <thread>

#include "base/coord/CancellationState.hpp"
#include "base/coord/CancellationToken.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiq::Coord {
namespace {

sigset_t CurrentMask() {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return mask;
}

// A start that fails (as std::thread does when the process is out of threads) leaves the service not
// running with the caller's signals as they were; the next deadline starts the thread and fires.
TEST(TimerService, AFailedThreadStartIsRetriedByTheNextDeadline) {
    static std::atomic<int> attempts{0};
    // Once its thread runs, a service lives as long as the process, like the process's own.
    static TimerService* const service = new TimerService([](std::function<void()> body) {
        if (attempts.fetch_add(1) == 0) {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        std::thread(std::move(body)).detach();
    });
    const sigset_t before = CurrentMask();
    auto missed = std::make_shared<Detail::CancellationState>();

    EXPECT_THROW(service->Arm(std::chrono::steady_clock::now(), missed), std::system_error);

    const sigset_t after = CurrentMask();
    for (int signal : {SIGINT, SIGTERM, SIGUSR1, SIGALRM}) {
        EXPECT_EQ(sigismember(&after, signal), sigismember(&before, signal)) << "signal " << signal;
    }
    auto state = std::make_shared<Detail::CancellationState>();
    service->Arm(std::chrono::steady_clock::now() + std::chrono::milliseconds(1), state);
    EXPECT_TRUE(CancellationToken(state).WaitFor(Lumiq::Testing::kWaitBound));
    EXPECT_EQ(attempts.load(), 2);
    EXPECT_FALSE(missed->IsCancellationRequested());  // the refused deadline was never stored
}

}  // namespace
}  // namespace Lumiq::Coord
