#include "base/coord/CancellationCallbackErrorHandler.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiq::Coord {
namespace {

// Installs a handler that records the failures' texts; the fallback is back afterwards.
class CancellationCallbackErrorHandlerTest : public ::testing::Test {
  protected:
    struct Recorded {
        std::mutex mutex;
        std::vector<std::string> texts;  // guarded by mutex
    };

    CancellationCallbackErrorHandlerTest() {
        CancellationCallbackErrorHandler::Install([recorded = recorded_](std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& exception) {
                std::lock_guard lock(recorded->mutex);
                recorded->texts.emplace_back(exception.what());
            }
        });
    }
    ~CancellationCallbackErrorHandlerTest() override { CancellationCallbackErrorHandler::Install({}); }

    std::vector<std::string> Texts() const {
        std::lock_guard lock(recorded_->mutex);
        return recorded_->texts;
    }

    const std::shared_ptr<Recorded> recorded_ = std::make_shared<Recorded>();
};

TEST_F(CancellationCallbackErrorHandlerTest, CancelRunsEveryCallbackAndHandsEachFailureToTheHandler) {
    CancellationTokenSource source;
    std::vector<std::string> ran;
    auto first = source.Token().Register([&] { ran.push_back("first"); });
    auto broken = source.Token().Register([] { throw std::runtime_error("release failed"); });
    auto second = source.Token().Register([&] { throw std::logic_error("restore failed"); });
    auto last = source.Token().Register([&] { ran.push_back("last"); });

    EXPECT_NO_THROW(source.Cancel());

    EXPECT_TRUE(source.IsCancellationRequested());
    EXPECT_EQ(ran, (std::vector<std::string>{"last", "first"}));  // newest first, none skipped
    EXPECT_EQ(Texts(), (std::vector<std::string>{"restore failed", "release failed"}));
}

TEST_F(CancellationCallbackErrorHandlerTest, AFailureOnTheTimerThreadReachesTheHandler) {
    // Registered before the deadline is armed, so the callback runs on the timer thread, not inline.
    CancellationTokenSource source;
    auto broken = source.Token().Register([] { throw std::runtime_error("deadline callback failed"); });
    source.CancelAfter(std::chrono::milliseconds(1));
    ASSERT_TRUE(Lumiq::Testing::WaitUntil([&] { return !Texts().empty(); }));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"deadline callback failed"}));

    // The timer thread lives on: a later deadline still fires.
    auto later = CancellationTokenSource::CreateBounded(std::chrono::milliseconds(1));
    EXPECT_TRUE(later.Token().WaitFor(Lumiq::Testing::kWaitBound));
}

TEST_F(CancellationCallbackErrorHandlerTest, AFailingHandlerNeverReachesTheCanceller) {
    CancellationCallbackErrorHandler::Install(
        [](std::exception_ptr) { throw std::runtime_error("handler"); });
    CancellationTokenSource source;
    auto broken = source.Token().Register([] { throw std::runtime_error("callback failed"); });
    EXPECT_NO_THROW(source.Cancel());
    EXPECT_TRUE(source.IsCancellationRequested());
}

}  // namespace
}  // namespace Lumiq::Coord
