// Appending with retries: success, input/output failures retried a bounded number of times, other
// failures at once, cancellation.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/util/FileOperationRetry.hpp"
#include "testing/TempDirectory.hpp"
#include "testing/TextFiles.hpp"

namespace Lumiqhost::Utils {
namespace {

using namespace std::chrono_literals;
using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;
using Lumiq::Coord::OperationCanceledException;
using Lumiq::Testing::ReadText;

// Tests pass Recorder() in place of the real pause, so they can assert the number and length of
// the pauses without spending that time.
class FileOperationRetryTest : public testing::Test {
  protected:
    // Records the pauses; `onPause` runs at each one (the test's way to end a failure).
    FileOperationRetry::DelayFunction Recorder(const std::function<void(std::size_t)>& onPause = {}) {
        // The returned function holds `this`, so it must not outlive the fixture; `onPause` is
        // copied into it.
        return [this, onPause](std::chrono::milliseconds pause, const CancellationToken&) {
            pauses_.push_back(pause);
            if (onPause) {
                // The pause is recorded before this call, so the number passed counts from 1.
                onPause(pauses_.size());
            }
        };
    }

    Lumiq::Testing::TempDirectory folder_;
    std::vector<std::chrono::milliseconds> pauses_;
};

TEST_F(FileOperationRetryTest, AppendsToANewOrExistingFileAsUtf8) {
    auto path = folder_.Path() / "movie.mp4.prog";
    FileOperationRetry::AppendAllTextWithRetryAsync(path, "10%\n", CancellationToken::None(), 3, 50,
                                                    Recorder());
    // The second call must add to the file, not replace it. The bytes C3 A9 are one accented
    // letter in UTF-8.
    FileOperationRetry::AppendAllTextWithRetryAsync(path, "20% \xC3\xA9\n", CancellationToken::None(), 3, 50,
                                                    Recorder());
    // Comparing the whole content also shows that neither call puts a byte order mark into the
    // file.
    EXPECT_EQ(ReadText(path), "10%\n20% \xC3\xA9\n");
    // A first attempt that succeeds does not pause.
    EXPECT_TRUE(pauses_.empty());
}

TEST_F(FileOperationRetryTest, SucceedsWhenTheFailureEndsBeforeTheLastAttempt) {
    auto folder = folder_.Path() / "later";
    auto path = folder / "movie.mp4.prog";
    FileOperationRetry::AppendAllTextWithRetryAsync(path, "line\n", CancellationToken::None(), 3, 50,
                                                    Recorder([&](std::size_t pause) {
                                                        // The parent folder is missing for the first three
                                                        // attempts and appears during the third pause, so
                                                        // the fourth and last attempt is the one that
                                                        // writes.
                                                        if (pause == 3) {
                                                            std::filesystem::create_directory(folder);
                                                        }
                                                    }));
    // The pauses are all equal: the delay does not grow from one attempt to the next.
    EXPECT_EQ(pauses_, (std::vector<std::chrono::milliseconds>{50ms, 50ms, 50ms}));
    EXPECT_EQ(ReadText(path), "line\n");
}

TEST_F(FileOperationRetryTest, PropagatesTheLastFailureAfterRetriesPlusOneAttempts) {
    auto path = folder_.Path() / "missing" / "movie.mp4.prog";
    try {
        // A retry count of 3 allows four attempts, and the folder stays missing for all of them.
        FileOperationRetry::AppendAllTextWithRetryAsync(path, "line\n", CancellationToken::None(), 3, 50,
                                                        Recorder());
        FAIL() << "no failure";
    } catch (const std::filesystem::filesystem_error& failure) {
        // The caller gets the real cause and the path it asked for, not a general message about
        // retries running out.
        EXPECT_EQ(failure.code(), std::errc::no_such_file_or_directory);
        EXPECT_EQ(failure.path1(), path);
    }
    // Four attempts have three gaps; a fourth pause would mean waiting after the last failure for
    // nothing.
    EXPECT_EQ(pauses_.size(), 3u);
}

TEST_F(FileOperationRetryTest, WaitsTheRealDelayBetweenAttempts) {
    auto start = std::chrono::steady_clock::now();
    // No delay function is passed here, so the default one really waits.
    EXPECT_THROW(FileOperationRetry::AppendAllTextWithRetryAsync(folder_.Path() / "missing" / "x", "x",
                                                                 CancellationToken::None(), 3, 50),
                 std::filesystem::filesystem_error);
    auto elapsed = std::chrono::steady_clock::now() - start;
    // Three pauses of 50 ms make at least 150 ms; the upper limit is wide so that a busy machine
    // does not fail the test.
    EXPECT_GE(elapsed, 150ms);
    EXPECT_LT(elapsed, 5s);
}

TEST_F(FileOperationRetryTest, OtherFailuresPropagateAtOnce) {
    enum class Expected { InvalidArgument, AccessDenied, Canceled };
    struct Case {
        const char* name;
        std::filesystem::path path;
        bool cancelled;
        Expected expected;
    };
    // The explicit length 3 keeps the bytes "a", NUL, "b"; without it the string would end at the
    // NUL and be an ordinary path. FolderAtPath names a folder that exists, which cannot be opened
    // for appending.
    const Case cases[] = {
        {"EmptyPath", std::filesystem::path(), false, Expected::InvalidArgument},
        {"PathWithNul", std::filesystem::path(std::string("a\0b", 3)), false, Expected::InvalidArgument},
        {"FolderAtPath", folder_.Path(), false, Expected::AccessDenied},
        {"CancelledToken", folder_.Path() / "x", true, Expected::Canceled},
    };
    CancellationTokenSource cancelled;
    // Cancelled before the first call, so that case meets a token that has already fired.
    cancelled.Cancel();
    for (const Case& c : cases) {
        auto call = [&] {
            FileOperationRetry::AppendAllTextWithRetryAsync(
                c.path, "x", c.cancelled ? cancelled.Token() : CancellationToken::None(), 3, 50, Recorder());
        };
        switch (c.expected) {
            case Expected::InvalidArgument:
                EXPECT_THROW(call(), std::invalid_argument) << c.name;
                break;
            case Expected::AccessDenied:
                EXPECT_THROW(call(), std::filesystem::filesystem_error) << c.name;
                break;
            case Expected::Canceled:
                EXPECT_THROW(call(), OperationCanceledException) << c.name;
                break;
        }
        // The list is shared by the cases and never cleared, so one pause in an early case also
        // fails the later ones.
        EXPECT_TRUE(pauses_.empty()) << c.name;
    }
    // This path could have been written, so its absence shows that the cancelled call stopped
    // before touching the file.
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "x"));
}

TEST_F(FileOperationRetryTest, ACancellationDuringAPauseEndsTheRetries) {
    CancellationTokenSource source;
    source.CancelAfter(20ms);
    auto start = std::chrono::steady_clock::now();
    // Each pause would last 10 s, and three of them 30 s. The token fires after 20 ms, so the call
    // can end in time only by breaking off a pause.
    EXPECT_THROW(FileOperationRetry::AppendAllTextWithRetryAsync(folder_.Path() / "missing" / "x", "x",
                                                                 source.Token(), 3, 10'000),
                 OperationCanceledException);
    // The limit is shorter than a single pause, so waiting out even one of them fails the test.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
}  // namespace Lumiqhost::Utils
