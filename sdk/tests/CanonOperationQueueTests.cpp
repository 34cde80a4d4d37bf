/*
 * Pins down how the operation queue routes a call and how its result, exception or cancellation
 * gets back to the caller. An executor call passes through the queue and then the SDK lock, while
 * a main-thread call goes to the main loop and leaves a marker in the executor queue. Tests stop a
 * call at a chosen stage by holding the lock, blocking the executor in a slow operation or leaving
 * a loop unstarted. They then wait for a counter or gate to confirm that stage before cancelling,
 * releasing or stopping anything, because acting earlier would test a different path.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/coord/ThreadRegistry.hpp"
#include "edsdk/EDSDK.h"
#include "sdk/Canon/ArgumentOutOfRangeException.hpp"
#include "sdk/Canon/CanonOperationQueueClosedException.hpp"
#include "sdk/Canon/CanonSdkWorkScope.hpp"
#include "sdk/tests/SdkTestSupport.hpp"

namespace Lumiqhost::Canon {
namespace {

using Canon::CanonOperationContext;
using Canon::CanonOperationResult;
using Canon::ExecutionOptions;
using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;
using Lumiq::Coord::OperationCanceledException;

const ExecutionOptions kMainThread{ExecutionOptions::RunThread::MainThread};

// Runs a call on a thread of its own and keeps what it returned or threw.
class Caller {
  public:
    explicit Caller(std::function<CanonOperationResult<>()> call)
        : thread_([this, call = std::move(call)] {
              try {
                  result_.emplace(call());
              } catch (const OperationCanceledException&) {
                  canceled_ = true;
              } catch (...) {
                  failure_ = std::current_exception();
              }
              // Opened last, after the outcome is stored. Read Result, Canceled and Failure only
              // once WaitDone has returned true, since those members have no lock of their own.
              done_.Open();
          }) {}
    // Blocks until the call has returned, so a test must let the call end before its Caller goes
    // out of scope.
    ~Caller() { thread_.join(); }

    bool WaitDone() const { return done_.Wait(); }
    bool IsDone() const { return done_.IsOpen(); }
    bool Canceled() const { return canceled_; }
    const std::optional<CanonOperationResult<>>& Result() const { return result_; }
    std::exception_ptr Failure() const { return failure_; }

  private:
    std::optional<CanonOperationResult<>> result_;
    bool canceled_ = false;
    std::exception_ptr failure_;
    Gate done_;
    // Must stay the last member: the thread starts during construction and writes to the members
    // above, which have to exist by then.
    std::thread thread_;
};

// A function that signals when it starts and then waits for the test to let it finish.
struct SlowOperation {
    std::shared_ptr<Gate> entered = std::make_shared<Gate>();
    std::shared_ptr<Gate> release = std::make_shared<Gate>();

    std::function<bool(CanonOperationContext<>&)> Function() const {
        // Copies the gate pointers into the function, so the gates live as long as the function
        // does, even if the SlowOperation is gone.
        return [entered = entered, release = release](CanonOperationContext<>& context) {
            entered->Open();
            release->Wait();
            context.Message = "EdsDownload OK";
            return true;
        };
    }
};

// The token of the CanonOperationQueueClosedException the call throws; nullopt for anything else.
std::optional<CancellationToken> ClosedQueueToken(const std::function<void()>& call) {
    try {
        call();
    } catch (const Canon::CanonOperationQueueClosedException& closed) {
        return closed.Token();
    } catch (...) {
    }
    return std::nullopt;
}

class CanonOperationQueueTest : public ::testing::Test {
  protected:
    // Each test gets a fresh harness with neither the executor nor the main loop started. Tests
    // start just what they need, and some rely on an item staying where it was put.
    QueueHarness h_;
};

TEST_F(CanonOperationQueueTest, AlreadyCancelledTokenQueuesNothing) {
    CancellationTokenSource source;
    source.Cancel();
    auto ran = std::make_shared<std::atomic<bool>>(false);
    // The comma expression sets the flag first and then yields true as the verdict.
    auto function = [ran](CanonOperationContext<>&) { return ran->exchange(true), true; };

    EXPECT_THROW(h_.queue->ExecuteOperationAsync(function, source.Token(), "RescanAsync"),
                 OperationCanceledException);
    EXPECT_THROW(
        h_.queue->ExecuteOperationAsync(function, kMainThread, source.Token(), "EdsInitializeSdkAsync"),
        OperationCanceledException);

    // An early refusal must leave no trace on either route: no executor item or marker, no main
    // loop entry, no tracker record and no log line.
    EXPECT_EQ(h_.queue->PendingExecutorItemCount(), 0u);
    EXPECT_EQ(h_.mainLoop->EnqueuedCount(), 0u);
    EXPECT_EQ(h_.tracker->CurrentOperation(), nullptr);
    EXPECT_EQ(h_.log.Sink().Count(), 0u);
    EXPECT_FALSE(ran->load());
}

TEST_F(CanonOperationQueueTest, VerdictAndErrorCodeTravelIndependently) {
    h_.StartExecutor();
    // The return value alone decides success, and the error code is passed on as it stands. Here
    // true with a busy code is a success that carries the code; below, false with no code set is a
    // failure with code 0.
    const CanonOperationResult<> busy = h_.queue->ExecuteOperationAsync(
        [](CanonOperationContext<>& context) {
            context.Message = "EdsSendCommand OK";
            context.EdsError = EDS_ERR_DEVICE_BUSY;
            return true;
        },
        CancellationToken::None(), "TakePictureAsync");
    EXPECT_TRUE(busy.IsSuccess());
    EXPECT_EQ(busy.EdsError(), EDS_ERR_DEVICE_BUSY);
    EXPECT_EQ(busy.Message(), "EdsSendCommand OK");

    const CanonOperationResult<> refused = h_.queue->ExecuteOperationAsync(
        [](CanonOperationContext<>&) { return false; }, CancellationToken::None(), "SetPropertyAsync");
    EXPECT_TRUE(refused.IsFailure());
    EXPECT_EQ(refused.EdsError(), 0u);

    EXPECT_TRUE(h_.HasMessage("EDSDK operation start: TakePictureAsync"));
}

TEST_F(CanonOperationQueueTest, ExceptionsOfTheFunctionReachTheCallerUnchanged) {
    // A type known only to this test, with a field of its own, shows that the original exception
    // arrives and not a copy reduced to its base class.
    struct CameraGone : std::runtime_error {
        explicit CameraGone(int index) : std::runtime_error("camera gone"), index(index) {}
        int index;
    };
    h_.StartExecutor();

    try {
        h_.queue->ExecuteOperationAsync([](CanonOperationContext<>&) -> bool { throw CameraGone(3); },
                                        CancellationToken::None(), "OpenSessionAsync");
        FAIL() << "no exception";
    } catch (const CameraGone& error) {
        EXPECT_EQ(error.index, 3);
    }
    EXPECT_THROW(h_.queue->ExecuteOperationAsync(
                     [](CanonOperationContext<>&) -> bool { throw std::invalid_argument("no such volume"); },
                     CancellationToken::None(), "FormatVolumeAsync"),
                 std::invalid_argument);
    // The token here can never be cancelled, so this cancellation comes from the function itself.
    // It still reaches the caller as one and is logged as cancelled, not as failed.
    EXPECT_THROW(h_.queue->ExecuteOperationAsync(
                     [](CanonOperationContext<>&) -> bool { throw OperationCanceledException(); },
                     CancellationToken::None(), "DownloadAsync"),
                 OperationCanceledException);

    const auto messages = h_.MessagesFrom(kItemSource);
    const auto starts = [&](const std::string& prefix) {
        // Counts messages that begin with the prefix; rfind with position 0 can match only at the
        // start.
        return std::count_if(messages.begin(), messages.end(),
                             [&](const std::string& m) { return m.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(starts("CanonExecutionItem failed. Exception: "), 2);
    EXPECT_EQ(starts("CanonExecutionItem is cancelled. Exception: "), 1);
}

TEST_F(CanonOperationQueueTest, CallerThatGivesUpGetsCancellationAtOnceAndItsItemIsSkipped) {
    h_.StartExecutor();
    SlowOperation slow;
    Caller first([&] {
        return h_.queue->ExecuteOperationAsync(slow.Function(), CancellationToken::None(), "DownloadAsync");
    });
    // Once the slow operation has been entered the executor is busy, so the next item is sure to
    // stay in the queue.
    ASSERT_TRUE(slow.entered->Wait());

    CancellationTokenSource giveUp;
    auto ran = std::make_shared<std::atomic<bool>>(false);
    Caller second([&] {
        return h_.queue->ExecuteOperationAsync(
            [ran](CanonOperationContext<>&) { return ran->exchange(true), true; }, giveUp.Token(),
            "GetPropertyAsync");
    });
    // Cancelling before the item is queued would only repeat the case of a token that is already
    // cancelled, where nothing is queued at all.
    ASSERT_TRUE(WaitUntil([&] { return h_.queue->PendingExecutorItemCount() == 1; }));
    giveUp.Cancel();

    ASSERT_TRUE(second.WaitDone());
    EXPECT_TRUE(second.Canceled());
    EXPECT_FALSE(first.IsDone()) << "the cancellation waited for the running SDK call";

    slow.release->Open();
    ASSERT_TRUE(first.WaitDone());
    ASSERT_TRUE(first.Result().has_value());
    EXPECT_EQ(first.Result()->Message(), "EdsDownload OK");
    // The executor comes to the abandoned item only after the slow one, so the message can appear
    // later than the first caller's result and has to be polled for.
    ASSERT_TRUE(WaitUntil([&] {
        return h_.HasMessage("Skipping EDSDK operation GetPropertyAsync: its caller stopped waiting for it.");
    }));
    EXPECT_FALSE(ran->load());
    EXPECT_FALSE(h_.HasMessage("EDSDK operation start: GetPropertyAsync"));
}

TEST_F(CanonOperationQueueTest, ExecutorRunsItemsOneAtATimeInTheOrderWritten) {
    h_.StartExecutor();
    SlowOperation slow;
    Caller blocker([&] {
        return h_.queue->ExecuteOperationAsync(slow.Function(), CancellationToken::None(), "DownloadAsync");
    });
    ASSERT_TRUE(slow.entered->Wait());

    auto order = std::make_shared<std::vector<int>>();  // written only on the executor thread
    // The callers capture locals by reference and are joined when this vector is destroyed, while
    // those locals still exist.
    std::vector<std::unique_ptr<Caller>> callers;
    for (int index = 0; index < 4; ++index) {
        callers.push_back(std::make_unique<Caller>([&, index] {
            return h_.queue->ExecuteOperationAsync(
                [order, index](CanonOperationContext<>&) {
                    order->push_back(index);
                    return true;
                },
                CancellationToken::None(), "GetPropertyAsync");
        }));
        // Starts the next caller only when the previous item is in the queue, otherwise the
        // threads would race and the order would be arbitrary. The blocker has already been taken
        // out, so index 0 waits for a count of 1 and index 3 for a count of 4.
        ASSERT_TRUE(WaitUntil(
            [&] { return h_.queue->PendingExecutorItemCount() == static_cast<std::size_t>(index + 1); }));
    }
    slow.release->Open();
    for (const auto& caller : callers) {
        ASSERT_TRUE(caller->WaitDone());
    }
    EXPECT_EQ(*order, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(CanonOperationQueueTest, CallerThatGivesUpWhileItsItemWaitsForTheLockIsSkippedOnceTheLockIsTaken) {
    h_.StartExecutor();
    // With the lock held here, the executor can take the item from the queue but gets no further
    // than the lock.
    auto held = h_.synchronization->SdkLock().Acquire(CancellationToken::None());

    CancellationTokenSource giveUp;
    auto ran = std::make_shared<std::atomic<bool>>(false);
    Caller caller([&] {
        return h_.queue->ExecuteOperationAsync(
            [ran](CanonOperationContext<>&) { return ran->exchange(true), true; }, giveUp.Token(),
            "GetVolumeInfoAsync");
    });
    // One waiter means the item has left the queue. The cancellation below therefore hits a later
    // stage than in the test with the busy executor, and a check made only when the item is taken
    // out would miss it.
    ASSERT_TRUE(WaitUntil([&] { return h_.synchronization->SdkLock().WaiterCount() == 1; }));
    const auto waiting = h_.tracker->CurrentOperation();
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->OperationName, "GetVolumeInfoAsync");
    EXPECT_EQ(waiting->Phase, Canon::CanonOperationPhase::AwaitingLock);

    giveUp.Cancel();
    // The caller must return while the lock is still held, so giving up cannot depend on the lock
    // becoming free.
    ASSERT_TRUE(caller.WaitDone());
    EXPECT_TRUE(caller.Canceled());
    held.Release();

    ASSERT_TRUE(WaitUntil([&] {
        return h_.HasMessage(
            "Skipping EDSDK operation GetVolumeInfoAsync: its caller stopped waiting for it.");
    }));
    EXPECT_FALSE(ran->load());
    // The executor may still be tidying up after it logs the skip, so the record is polled for. By
    // the time it is gone the lock must be free as well.
    ASSERT_TRUE(WaitUntil([&] { return h_.tracker->CurrentOperation() == nullptr; }));
    EXPECT_FALSE(h_.synchronization->SdkLock().IsHeld());
}

TEST_F(CanonOperationQueueTest, AbandonedCallsKeepTheirContextAliveWhileTheyRunOrWait) {
    h_.StartExecutor();
    // Shared gates, because the running function outlives the block below and still uses them.
    auto entered = std::make_shared<Gate>();
    auto release = std::make_shared<Gate>();
    auto finished = std::make_shared<Gate>();
    {
        // Leaving this block destroys both callers and both token sources while one function is
        // still running and one item is still queued. Whatever those two use afterwards must be
        // owned by the items themselves.
        CancellationTokenSource giveUp;
        Caller running([&] {
            return h_.queue->ExecuteOperationAsync(
                [entered, release, finished](CanonOperationContext<>& context) {
                    entered->Open();
                    release->Wait();
                    // The caller is long gone: the context must still be there.
                    context.Message.assign(4096, 'x');
                    context.EdsError = EDS_ERR_DEVICE_NOT_RELEASED;
                    finished->Open();
                    return true;
                },
                giveUp.Token(), "DownloadAsync");
        });
        ASSERT_TRUE(entered->Wait());

        CancellationTokenSource giveUpToo;
        Caller queued([&] {
            return h_.queue->ExecuteOperationAsync([](CanonOperationContext<>&) { return true; },
                                                   giveUpToo.Token(), "DeleteItemAsync");
        });
        // The running function occupies the executor, so this gives one abandoned call in each
        // state: running and waiting.
        ASSERT_TRUE(WaitUntil([&] { return h_.queue->PendingExecutorItemCount() == 1; }));
        giveUp.Cancel();
        giveUpToo.Cancel();
        ASSERT_TRUE(running.WaitDone());
        ASSERT_TRUE(queued.WaitDone());
        EXPECT_TRUE(running.Canceled());
        EXPECT_TRUE(queued.Canceled());
    }
    release->Open();
    ASSERT_TRUE(finished->Wait());
    EXPECT_TRUE(WaitUntil([&] {
        return h_.HasMessage("Skipping EDSDK operation DeleteItemAsync: its caller stopped waiting for it.");
    }));
}

TEST_F(CanonOperationQueueTest, OperationAskedForOnTheExecutorThreadRunsInlineUnderTheLock) {
    // The test thread takes the executor role itself and no executor is started. An item put in
    // the queue would have nobody to run it, so the call can finish only by running inline.
    ASSERT_TRUE(
        h_.executorValidator->TryClaimExecutorThread(Lumiq::Coord::ThreadRegistry::CurrentManagedThreadId()));
    std::atomic<bool> ran{false};
    std::atomic<bool> ranWhileHeldElsewhere{false};
    // Starts at 99 so that the later comparison with 0 fails if the holder never took its sample.
    std::atomic<std::size_t> queuedWhileWaiting{99};
    Gate holding;
    std::thread holder([&] {
        auto held = h_.synchronization->SdkLock().Acquire(CancellationToken::None());
        holding.Open();
        // Samples the state only when the inline call is waiting for the lock. The lock is given
        // up when this thread's function ends, which lets the call go on.
        if (WaitUntil([&] { return h_.synchronization->SdkLock().WaiterCount() == 1; })) {
            queuedWhileWaiting = h_.queue->PendingExecutorItemCount();
            ranWhileHeldElsewhere = ran.load();
        }
    });
    // The lock must be taken before the call is made; otherwise the call could run straight
    // through and the holder would never see a waiter.
    ASSERT_TRUE(holding.Wait());

    const std::int32_t self = Lumiq::Coord::ThreadRegistry::CurrentManagedThreadId();
    std::int32_t ranOn = 0;
    const CanonOperationResult<> result = h_.queue->ExecuteOperationAsync(
        [&](CanonOperationContext<>&) {
            ranOn = Lumiq::Coord::ThreadRegistry::CurrentManagedThreadId();
            ran = true;
            return true;
        },
        CancellationToken::None(), "KeepAliveAsync");
    holder.join();

    EXPECT_TRUE(result.IsSuccess());
    EXPECT_EQ(ranOn, self);
    EXPECT_EQ(queuedWhileWaiting.load(), 0u) << "the item went through the executor queue";
    EXPECT_FALSE(ranWhileHeldElsewhere.load()) << "the inline item ran while another thread held the lock";

    // The inline path checks the token too: one that is already cancelled throws, although this
    // thread could run the function right away.
    CancellationTokenSource canceled;
    canceled.Cancel();
    EXPECT_THROW(h_.queue->ExecuteOperationAsync([](CanonOperationContext<>&) { return true; },
                                                 canceled.Token(), "KeepAliveAsync"),
                 OperationCanceledException);
}

TEST_F(CanonOperationQueueTest, MainThreadOperationSendsOneMarkerThatTheExecutorCompletesWithoutTheLock) {
    h_.StartExecutor();
    // Held so that the marker could not get past the executor if completing it required the lock.
    auto held = h_.synchronization->SdkLock().Acquire(CancellationToken::None());
    auto ranOnMain = std::make_shared<std::atomic<bool>>(false);
    auto mainLoop = h_.mainLoop;
    Caller caller([&] {
        return h_.queue->ExecuteOperationAsync(
            [ranOnMain, mainLoop](CanonOperationContext<>& context) {
                ranOnMain->store(mainLoop->IsRunningOnMainThread());
                context.Message = "EdsInitializeSDK OK";
                return true;
            },
            kMainThread, CancellationToken::None(), "EdsInitializeSdkAsync");
    });

    // The marker passes the executor while the lock is held elsewhere and leaves no tracker record.
    ASSERT_TRUE(WaitUntil(
        [&] { return h_.mainLoop->EnqueuedCount() == 1 && h_.queue->PendingExecutorItemCount() == 0; }));
    EXPECT_EQ(h_.tracker->CurrentOperation(), nullptr);
    // Completing the marker does not complete the call. The function waits for the main loop,
    // which has not been started yet.
    EXPECT_FALSE(caller.IsDone());

    h_.mainLoop->Start();
    held.Release();
    ASSERT_TRUE(caller.WaitDone());
    ASSERT_TRUE(caller.Result().has_value());
    EXPECT_EQ(caller.Result()->Message(), "EdsInitializeSDK OK");
    EXPECT_TRUE(ranOnMain->load());
    // Still 1, so the finished call was handed to the main loop once and not queued again.
    EXPECT_EQ(h_.mainLoop->EnqueuedCount(), 1u);
}

TEST_F(CanonOperationQueueTest, MainThreadOperationOnTheMainThreadRunsInline) {
    // The test thread now counts as the main thread, so waiting for a loop on it would block
    // forever. With no executor started, the marker stays in the queue and can be counted.
    h_.mainLoop->AdoptCurrentThreadAsMain();
    const CanonOperationResult<> result =
        h_.queue->ExecuteOperationAsync([](CanonOperationContext<>&) { return true; }, kMainThread,
                                        CancellationToken::None(), "EdsTerminateSdkAsync");
    EXPECT_TRUE(result.IsSuccess());
    EXPECT_EQ(h_.mainLoop->EnqueuedCount(), 0u);
    EXPECT_EQ(h_.queue->PendingExecutorItemCount(), 1u) << "the marker is written first";
}

TEST_F(CanonOperationQueueTest, UnsupportedThreadOptionIsRefusedAndQueuesNothing) {
    // The cast yields a value that names no supported thread, which the type system alone cannot
    // prevent.
    const ExecutionOptions bad{static_cast<ExecutionOptions::RunThread>(2)};
    try {
        h_.queue->ExecuteOperationAsync([](CanonOperationContext<>&) { return true; }, bad,
                                        CancellationToken::None(), "RescanAsync");
        FAIL() << "accepted";
    } catch (const Canon::ArgumentOutOfRangeException& error) {
        EXPECT_STREQ(error.what(), "Unsupported execution thread option.");
        EXPECT_EQ(error.ParamName(), "RunOnThread");
        EXPECT_EQ(error.ActualValue(), 2);
    }
    EXPECT_EQ(h_.queue->PendingExecutorItemCount(), 0u);
    EXPECT_EQ(h_.mainLoop->EnqueuedCount(), 0u);
}

TEST_F(CanonOperationQueueTest, TypedOperationsReturnTheirDataAndMustSetItOnSuccess) {
    h_.StartExecutor();
    const CanonOperationResult<std::string> name = h_.queue->ExecuteOperationAsync<std::string>(
        [](CanonOperationContext<std::string>& context) {
            context.Message = "EdsGetDeviceInfo OK";
            context.Data = "EOS R5";
            return true;
        },
        CancellationToken::None(), "GetDeviceInfoAsync");
    EXPECT_EQ(name.ResultData(), "EOS R5");
    EXPECT_EQ(name.Message(), "EdsGetDeviceInfo OK");

    // Returning true without setting Data breaks the contract of a typed operation, and the caller
    // gets a logic_error instead of an empty result.
    try {
        (void)h_.queue->ExecuteOperationAsync<std::string>(
            [](CanonOperationContext<std::string>&) { return true; }, CancellationToken::None(),
            "GetDeviceInfoAsync");
        FAIL() << "a success without data was accepted";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Result data is null on success message.");
    }

    const CanonOperationResult<std::uint32_t> count = h_.queue->ExecuteOperationAsync<std::uint32_t>(
        [](CanonOperationContext<std::uint32_t>& context) {
            context.EdsError = EDS_ERR_INVALID_HANDLE;
            return false;
        },
        CancellationToken::None(), "GetChildCountAsync");
    // A failure needs no data: the result then holds the type's default value, 0 for an integer.
    EXPECT_TRUE(count.IsFailure());
    EXPECT_EQ(count.ResultData(), 0u);
}

TEST_F(CanonOperationQueueTest, EndOfTheExecutorCancelsWaitingCallersAndLaterCalls) {
    h_.StartExecutor();
    auto held = h_.synchronization->SdkLock().Acquire(CancellationToken::None());
    auto ran = std::make_shared<std::atomic<int>>(0);
    auto count = [ran](CanonOperationContext<>&) { return ran->fetch_add(1), true; };
    // The two calls are caught by the stop at different stages: this one has been taken out and
    // waits for the lock, while the next one is still in the queue.
    Caller taken(
        [&] { return h_.queue->ExecuteOperationAsync(count, CancellationToken::None(), "DownloadAsync"); });
    ASSERT_TRUE(WaitUntil([&] { return h_.synchronization->SdkLock().WaiterCount() == 1; }));
    Caller stranded(
        [&] { return h_.queue->ExecuteOperationAsync(count, CancellationToken::None(), "FocusAsync"); });
    ASSERT_TRUE(WaitUntil([&] { return h_.queue->PendingExecutorItemCount() == 1; }));

    // Stopping comes before the release, so the item at the lock is ended by the stop and does not
    // get its turn. The run count of 0 below confirms it.
    h_.StopExecutor();
    held.Release();

    ASSERT_TRUE(taken.WaitDone());
    EXPECT_TRUE(taken.Canceled());
    ASSERT_TRUE(stranded.WaitDone());
    EXPECT_TRUE(stranded.Canceled());
    EXPECT_EQ(ran->load(), 0);
    EXPECT_TRUE(h_.HasMessage("Skipping EDSDK operation FocusAsync: its caller stopped waiting for it."));
    EXPECT_TRUE(h_.lifetime->StopRequested().IsCancellationRequested());

    // This token is never cancelled. The exception must carry a different one, so a caller can
    // tell a closed queue from a cancellation of its own.
    const CancellationToken mine = CancellationTokenSource().Token();
    const std::optional<CancellationToken> closedBy =
        ClosedQueueToken([&] { h_.queue->ExecuteOperationAsync(count, mine, "RescanAsync"); });
    ASSERT_TRUE(closedBy.has_value()) << "a closed queue must say so";
    EXPECT_FALSE(*closedBy == mine);
    EXPECT_TRUE(closedBy->IsCancellationRequested());  // the executor's own stopping token
    EXPECT_EQ(ran->load(), 0);
}

// Shutdown queues the SDK stop and clean-up on the main thread after the executor has ended: its
// closed queue must not refuse them.
TEST_F(CanonOperationQueueTest, MainThreadCallAfterTheExecutorEndedStillRuns) {
    h_.StartExecutor();
    h_.mainLoop->Start();
    h_.StopExecutor();
    const CanonOperationResult<> result = h_.queue->ExecuteOperationAsync(
        [](CanonOperationContext<>& context) {
            context.Message = "EdsTerminateSdk OK";
            return true;
        },
        kMainThread, CancellationToken::None(), "EdsTerminateSdkAsync");
    EXPECT_TRUE(result.IsSuccess());
    EXPECT_EQ(result.Message(), "EdsTerminateSdk OK");
    // With the executor gone, the call depends on the main loop alone, and the function is queued
    // there exactly once.
    EXPECT_EQ(h_.mainLoop->EnqueuedCount(), 1u);
}

TEST_F(CanonOperationQueueTest, MainThreadCallAfterTheMainLoopEndedIsRefusedAtOnce) {
    h_.StartExecutor();
    h_.mainLoop->Start();
    // The executor is still running here, so the refusal comes from the ended main loop. Without
    // it, the caller would wait for a function that nobody will run.
    h_.mainLoop->Stop();
    const std::optional<CancellationToken> closedBy = ClosedQueueToken([&] {
        h_.queue->ExecuteOperationAsync([](CanonOperationContext<>&) { return true; }, kMainThread,
                                        CancellationToken::None(), "EdsInitializeSdkAsync");
    });
    ASSERT_TRUE(closedBy.has_value());
    EXPECT_TRUE(closedBy->IsCancellationRequested());  // the loop's stopping token
}

// Once the SDK shutdown has begun, only the work the shutdown needs still reaches the SDK: the thread
// running the sequence, and the camera layer's processing loops until the SDK has stopped. Every other
// caller is refused at once, on either thread option and in the typed form, and nothing is queued.
TEST_F(CanonOperationQueueTest, OnceTheShutdownBeganOnlyTheWorkItNeedsIsQueued) {
    h_.StartExecutor();
    h_.mainLoop->Start();
    auto ran = std::make_shared<std::atomic<int>>(0);
    auto function = [ran](CanonOperationContext<>& context) {
        ++*ran;
        context.Message = "EdsGetCameraList OK";
        return true;
    };
    // The SDK is marked as running first because the camera layer keeps its access during a
    // shutdown only until the SDK has stopped.
    h_.runState->MarkSdkRunning();
    h_.runState->BeginShutdown();

    // The refusal is an ordinary failed result with a message and a cancellation code, not an
    // exception, so these callers need no handler for it.
    for (const ExecutionOptions& options : {ExecutionOptions{}, kMainThread}) {
        const CanonOperationResult<> refused =
            h_.queue->ExecuteOperationAsync(function, options, CancellationToken::None(), "RescanAsync");
        EXPECT_TRUE(refused.IsFailure());
        EXPECT_EQ(refused.Message(), "EDSDK is shutting down: RescanAsync was not run.");
        EXPECT_EQ(refused.EdsError(), static_cast<std::uint32_t>(EDS_ERR_OPERATION_CANCELLED));
    }
    const CanonOperationResult<int> typed = h_.queue->ExecuteOperationAsync<int>(
        [ran](CanonOperationContext<int>& context) {
            ++*ran;
            context.Data = 1;
            return true;
        },
        CancellationToken::None(), "GetPropertyAsync");
    EXPECT_TRUE(typed.IsFailure());
    EXPECT_EQ(typed.Message(), "EDSDK is shutting down: GetPropertyAsync was not run.");
    EXPECT_EQ(ran->load(), 0);
    EXPECT_EQ(h_.mainLoop->EnqueuedCount(), 0u);

    using Kind = Canon::CanonSdkWorkScope::Kind;
    const auto runsIn = [&](Kind kind, const ExecutionOptions& options, std::string_view name) {
        // The scope lasts until the call has returned, so the kind applies to this one call and
        // does not leak into the next.
        const Canon::CanonSdkWorkScope scope(kind);
        return h_.queue->ExecuteOperationAsync(function, options, CancellationToken::None(), name)
            .IsSuccess();
    };
    EXPECT_TRUE(runsIn(Kind::Shutdown, {}, "ReleaseResource"));
    EXPECT_TRUE(runsIn(Kind::CameraLayer, {}, "DownloadImageAsync"));
    EXPECT_FALSE(runsIn(Kind::None, {}, "RescanAsync"));
    // Two of the three calls were admitted; the one of kind None was refused and did not add to
    // the count.
    EXPECT_EQ(ran->load(), 2);

    h_.runState->MarkSdkStopped();
    // The same kind was accepted a moment ago. Now that the SDK has stopped, only the shutdown
    // sequence still gets through, which brings the count to 3.
    EXPECT_FALSE(runsIn(Kind::CameraLayer, {}, "DiscardObjectEventRefAsync"));
    EXPECT_TRUE(runsIn(Kind::Shutdown, kMainThread, "Platform cleanup"));
    EXPECT_EQ(ran->load(), 3);

    // Ending the shutdown lifts the restriction, so a call without a special kind runs again. The
    // SDK is still marked as stopped at this point, which must not block the call that initializes
    // it.
    h_.runState->EndShutdown();
    EXPECT_TRUE(runsIn(Kind::None, kMainThread, "EdsInitializeSdkAsync"));
    EXPECT_EQ(ran->load(), 4);
}

}  // namespace
}  // namespace Lumiqhost::Canon
