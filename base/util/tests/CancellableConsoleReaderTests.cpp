// Reading console lines from a pipe: line ends, the end of the input, cancellation that loses nothing,
// over-long lines.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/util/CancellableConsoleReader.hpp"

namespace Lumiqhost::Utils {
namespace {

using namespace std::chrono_literals;
using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;
using Lumiq::Coord::OperationCanceledException;

// Longest wait for a cancelled read to finish; the test then checks the tighter limit of 1s.
constexpr auto kBound = 5s;

// A pipe plays the console: the reader takes fds_[0] and the test types into fds_[1]. One reader
// serves every Read of a test, so a test can check what one call leaves for the next.
class CancellableConsoleReaderTest : public testing::Test {
  protected:
    CancellableConsoleReaderTest() {
        EXPECT_EQ(::pipe2(fds_, O_CLOEXEC), 0);
        reader_ = std::make_unique<TextLineReader>(fds_[0]);
    }
    ~CancellableConsoleReaderTest() override {
        // The reader goes first, while the descriptor it was built on is still open.
        reader_.reset();
        ::close(fds_[0]);
        CloseInput();
    }

    void Type(const std::string& text) {
        ASSERT_EQ(::write(fds_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void CloseInput() {
        // The -1 mark keeps the destructor from closing the descriptor again after a test has
        // closed it to signal the end of input.
        if (fds_[1] >= 0) {
            ::close(fds_[1]);
            fds_[1] = -1;
        }
    }
    std::optional<std::string> Read(const CancellationToken& token = CancellationToken::None()) {
        return console_.ReadLineAsync(*reader_, token);
    }

    int fds_[2] = {-1, -1};
    std::unique_ptr<TextLineReader> reader_;
    CancellableConsoleReader console_;
};

TEST_F(CancellableConsoleReaderTest, ReturnsEachLineWithoutItsEndThenNoneAtTheEndEveryTime) {
    Type("status\r\ntake 0\n\nlast without end");
    CloseInput();
    EXPECT_EQ(Read(), std::optional<std::string>("status"));
    EXPECT_EQ(Read(), std::optional<std::string>("take 0"));
    // The empty line between two line feeds is an empty string, distinct from the nullopt that
    // reports the end of input.
    EXPECT_EQ(Read(), std::optional<std::string>(""));
    EXPECT_EQ(Read(), std::optional<std::string>("last without end"));
    // The end must be reported again on each later read, and promptly, rather than once followed
    // by a wait.
    for (int i = 0; i < 3; ++i) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Read(), std::nullopt);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    }
}

TEST_F(CancellableConsoleReaderTest, ALoneCarriageReturnEndsALineAtOnceEvenBeforeItsLineFeed) {
    // The pipe stays open after the last carriage return, so a reader that waited to see whether a
    // line feed follows would hang on the second read.
    Type("first\rsecond\r");
    EXPECT_EQ(Read(), std::optional<std::string>("first"));
    EXPECT_EQ(Read(), std::optional<std::string>("second"));
    Type("\nthird\n");  // the line feed of "second\r\n", split across two writes
    // The late line feed belongs to the line already returned; counted on its own it would show up
    // here as an empty line.
    EXPECT_EQ(Read(), std::optional<std::string>("third"));
}

TEST_F(CancellableConsoleReaderTest, CancellingAWaitEndsItAtOnceAndTheNextLineGoesToTheNextRead) {
    CancellationTokenSource source;
    auto pending = std::async(std::launch::async, [&] { return Read(source.Token()); });
    // A future that is ready already would mean the read returned without any input, and the
    // cancellation would test nothing.
    EXPECT_EQ(pending.wait_for(30ms), std::future_status::timeout);  // nothing typed yet
    auto cancelledAt = std::chrono::steady_clock::now();
    source.Cancel();
    ASSERT_EQ(pending.wait_for(kBound), std::future_status::ready);
    EXPECT_THROW(pending.get(), OperationCanceledException);
    EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, 1s);

    Type("typed afterwards\n");
    // A cancelled read that went on consuming the pipe would swallow this line.
    EXPECT_EQ(Read(), std::optional<std::string>("typed afterwards"));
}

TEST_F(CancellableConsoleReaderTest, AnAlreadyCancelledTokenReadsNothing) {
    Type("kept\n");
    CancellationTokenSource source;
    source.Cancel();
    // A whole line is waiting, yet the cancellation wins, and the line stays for the next read.
    EXPECT_THROW(Read(source.Token()), OperationCanceledException);
    EXPECT_EQ(Read(), std::optional<std::string>("kept"));
}

TEST_F(CancellableConsoleReaderTest, APartLineSurvivesACancelledWait) {
    Type("hal");
    CancellationTokenSource source;
    source.CancelAfter(20ms);
    // By now the reader may have taken "hal" out of the pipe, so it has to keep those bytes for
    // the next call.
    EXPECT_THROW(Read(source.Token()), OperationCanceledException);
    Type("f a line\nnext\n");
    EXPECT_EQ(Read(), std::optional<std::string>("half a line"));
    EXPECT_EQ(Read(), std::optional<std::string>("next"));
}

TEST_F(CancellableConsoleReaderTest, AnOverLongLineIsSkippedAndReported) {
    // The typing needs its own thread: a pipe holds a limited number of bytes, so a long write can
    // block until the reader drains it.
    std::thread typist([this] {
        std::string huge(TextLineReader::kMaxLineBytes + 10, 'a');
        huge += "\nafter\n";
        std::size_t offset = 0;
        while (offset < huge.size()) {
            ssize_t written = ::write(fds_[1], huge.data() + offset, huge.size() - offset);
            if (written <= 0) {
                break;
            }
            // A write may take only part of the text, so the next one starts after the bytes
            // already accepted.
            offset += static_cast<std::size_t>(written);
        }
    });
    EXPECT_THROW(Read(), ConsoleLineTooLongException);
    // The exception uses up the whole long line, its line feed included, so reading resumes at the
    // start of the next one.
    EXPECT_EQ(Read(), std::optional<std::string>("after"));
    typist.join();
}

}  // namespace
}  // namespace Lumiqhost::Utils
