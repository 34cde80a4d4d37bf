/*
 * Feeds raw input to the request reader and checks which lines become requests and which are
 * answered with an error. Most tests go through a real pipe, so splitting into lines, decoding and
 * the length limit are covered together; two use a line source held in memory. ReadAll merges
 * returned requests and written answers into one ordered list, which the parameterised cases
 * compare as a whole. Bad lines never end the reading: the reader answers them and goes on within
 * the same call until it has a request or the input ends.
 */
#include "diagnostics/engine/Protocol/DiagnosticsRequestReader.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "diagnostics/engine/tests/DiagnosticsApiCapture.hpp"
#include "diagnostics/engine/tests/FakeLineSource.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::Diagnostics::Protocol {
namespace {

using Diagnostics::DiagnosticsApiCapture;

// A pipe whose write end a thread of its own fills with `input` and then closes, as a client's standard
// input would; the read end is the reader's.
class InputPipe {
  public:
    // Writing needs a thread of its own because a pipe holds only a limited amount: the over-long
    // line is larger than a usual pipe buffer, so writing it before anyone reads would block
    // forever.
    explicit InputPipe(std::string input) {
        int fds[2];
        if (::pipe(fds) != 0) {
            throw std::runtime_error("pipe");
        }
        readFd_ = fds[0];
        writer_ = std::thread([fd = fds[1], input = std::move(input)] {
            std::size_t written = 0;
            // One write may take only part of the data, so the loop goes on from the first byte
            // not yet written.
            while (written < input.size()) {
                const ssize_t n = ::write(fd, input.data() + written, input.size() - written);
                if (n <= 0) {
                    break;
                }
                written += static_cast<std::size_t>(n);
            }
            ::close(fd);
        });
    }
    ~InputPipe() {
        ::close(readFd_);
        // The join comes after closing the read end. The other way round, a writer still blocked
        // on a full pipe would keep the destructor waiting forever.
        writer_.join();
    }
    int ReadFd() const { return readFd_; }

  private:
    int readFd_ = -1;
    std::thread writer_;
};

// What the reader made of an input: each returned request as "request <id> <method>" and each answer it
// wrote as "<code> <id>", in the order they happened.
std::vector<std::string> ReadAll(const std::string& input, DiagnosticsApiCapture& capture) {
    // Declared ahead of the reader so that it is destroyed after it; the descriptor stays open for
    // as long as the reader exists.
    InputPipe pipe(input);
    DiagnosticsRequestReader reader(capture.writer, std::make_shared<Utils::CancellableConsoleReader>(),
                                    pipe.ReadFd());
    std::vector<std::string> outcomes;
    // Number of captured answers already turned into outcomes. The capture returns all answers
    // each time, so the lambda starts from this index to avoid listing one twice.
    std::size_t answersSeen = 0;
    const auto takeAnswers = [&] {
        const auto answers = capture.ApiValues();
        for (; answersSeen < answers.size(); ++answersSeen) {
            const auto& answer = answers[answersSeen];
            outcomes.push_back(DiagnosticsApiCapture::Text(answer, {"error", "code"}) + " " +
                               DiagnosticsApiCapture::Text(answer, {"id"}));
        }
    };
    const auto bound = Lumiq::Coord::CancellationTokenSource::CreateBounded(Lumiq::Testing::kWaitBound);
    while (auto request = reader.ReadNextRequestAsync(bound.Token())) {
        // Answers come first because the reader wrote them for bad lines it passed on its way to
        // this request. For a bad line followed by a ping the list thus reads answer, then
        // request.
        takeAnswers();
        outcomes.push_back("request " + request->Id().value_or("<none>") + " " +
                           request->Method().value_or(""));
    }
    // Bad lines behind the last request are answered during the final call, the one that returns
    // no request, so they are collected here.
    takeAnswers();
    return outcomes;
}

// One input, given as the exact bytes written to the pipe, with the outcomes expected from it in
// the notation of ReadAll.
struct InputCase {
    const char* name;
    std::string input;
    std::vector<std::string> outcomes;
};

class RequestLineTest : public ::testing::TestWithParam<InputCase> {};

TEST_P(RequestLineTest, AnswersBadLinesAndHandsOnRequests) {
    DiagnosticsApiCapture capture;
    EXPECT_EQ(ReadAll(GetParam().input, capture), GetParam().outcomes);
}

// The no-break space U+00A0 in UTF-8. It shows that blank lines are recognised by more than ASCII
// white space.
const std::string kNbsp = "\xC2\xA0";

// Invented ids share one counter, used by requests and error answers alike: four bad lines get
// unknown_1 to unknown_4. A usable id is kept in the error answer, while a numeric id makes the
// whole line invalid_json. An empty id is replaced only if a method is present; with an empty
// method it stays, which leaves "invalid_request " with nothing behind the space. A stray byte FF
// inside a string becomes U+FFFD, and a byte order mark is dropped only at the very start of the
// input.
INSTANTIATE_TEST_SUITE_P(
    Lines, RequestLineTest,
    ::testing::Values(
        InputCase{"MissingIdsAreInventedInTurn",
                  "{\"method\":\"ping\"}\n{\"method\":\"ping\"}\n",
                  {"request unknown_1 ping", "request unknown_2 ping"}},
        InputCase{
            "EmptyIdWithMethodIsInvented", "{\"id\":\"\",\"method\":\"ping\"}\n", {"request unknown_1 ping"}},
        InputCase{
            "EmptyIdAndEmptyMethodKeepTheEmptyId", "{\"id\":\"\",\"method\":\"\"}\n", {"invalid_request "}},
        InputCase{"CapitalMethodIsNoMethod", "{\"Method\":\"ping\",\"id\":\"a\"}\n", {"invalid_request a"}},
        InputCase{"NullLineGetsAnInventedId", "null\n", {"invalid_request unknown_1"}},
        InputCase{"NullMethodKeepsTheId", "{\"id\":\"b\",\"method\":null}\n", {"invalid_request b"}},
        InputCase{"NotARequestObject",
                  "[]\n5\n{\"id\":5,\"method\":\"ping\"}\n{} x\n",
                  {"invalid_json unknown_1", "invalid_json unknown_2", "invalid_json unknown_3",
                   "invalid_json unknown_4"}},
        InputCase{"WrongCaseMethodIsHandedOn", "{\"id\":\"a\",\"method\":\"Ping\"}\n", {"request a Ping"}},
        InputCase{"BlankLinesAreSkipped",
                  "\n   \t\r\n" + kNbsp + kNbsp + "\n{\"id\":\"c\",\"method\":\"ping\"}\n",
                  {"request c ping"}},
        InputCase{"InvalidUtf8InAStringIsRepaired",
                  "{\"id\":\"d\xFF\",\"method\":\"ping\"}\r\n",
                  {"request d\xEF\xBF\xBD ping"}},
        InputCase{"OnlyBlankLinesEndWithoutAnswer", "\n \n" + kNbsp + "\n", {}},
        InputCase{"ByteOrderMarkAtTheStartIsNoPartOfTheFirstLine",
                  "\xEF\xBB\xBF{\"id\":\"f\",\"method\":\"ping\"}\n{\"id\":\"g\",\"method\":\"ping\"}\n",
                  {"request f ping", "request g ping"}},
        InputCase{"ByteOrderMarkLaterIsPartOfItsLine",
                  "{\"id\":\"f\",\"method\":\"ping\"}\n\xEF\xBB\xBF{\"id\":\"g\",\"method\":\"ping\"}\n",
                  {"request f ping", "invalid_json unknown_1"}},
        InputCase{"OverLongLineIsAnsweredAndReadingGoesOn",
                  "{\"id\":\"" + std::string(DiagnosticsRequestReader::kMaxLineBytes, 'x') +
                      "\",\"method\":\"ping\"}\n{\"id\":\"e\",\"method\":\"ping\"}\n",
                  {"invalid_json unknown_1", "request e ping"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The line is one byte over the limit and consists of spaces only. It is still answered, so the
// length counts before the rule that skips blank lines.
TEST(DiagnosticsRequestReaderTest, OverLongLineErrorNamesTheLimit) {
    DiagnosticsApiCapture capture;
    ReadAll(std::string(DiagnosticsRequestReader::kMaxLineBytes + 1, ' ') + "\n", capture);
    const auto answers = capture.ApiValues();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(DiagnosticsApiCapture::Text(answers[0], {"error", "code"}), "invalid_json");
    EXPECT_NE(DiagnosticsApiCapture::Text(answers[0], {"error", "message"}).find("1048576"),
              std::string::npos);
}

// Compares the complete text, which fixes the order of the members and the fact that absent values
// are written as null rather than left out.
TEST(DiagnosticsRequestReaderTest, InvalidRequestAnswerHasTheEnvelopeForm) {
    DiagnosticsApiCapture capture;
    ReadAll("{\"id\":\"a\"}\n", capture);
    EXPECT_EQ(
        capture.ApiJsons(),
        std::vector<std::string>{"{\"id\":\"a\",\"error\":{\"code\":\"invalid_request\",\"message\":"
                                 "\"Request must include a method.\"},\"kind\":\"response\",\"ok\":false,"
                                 "\"method\":null,\"result\":null,\"data\":null}"});
}

// Uses the constructor that takes a line source. One call handles all three lines: "5" is answered
// as unknown_1, the over-long line as unknown_2, and the request without an id is returned as
// unknown_3. The second call finds the source empty and returns nothing.
TEST(DiagnosticsRequestReaderTest, AnyLineSourceGetsTheSameRulesAndLimit) {
    DiagnosticsApiCapture capture;
    DiagnosticsRequestReader reader(
        std::make_shared<Diagnostics::FakeLineSource>(std::deque<std::string>{
            "5", std::string(DiagnosticsRequestReader::kMaxLineBytes + 1, ' '), "{\"method\":\"ping\"}"}),
        capture.writer);
    const auto request = reader.ReadNextRequestAsync(Lumiq::Coord::CancellationToken::None());
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->Id(), "unknown_3");
    EXPECT_EQ(capture.ApiValues().size(), 2u);
    EXPECT_FALSE(reader.ReadNextRequestAsync(Lumiq::Coord::CancellationToken::None()).has_value());
}

// The second read, with a live token, still gets the only line. The cancelled call must therefore
// throw before taking it from the source, or a request would be lost.
TEST(DiagnosticsRequestReaderTest, CancelledTokenReadsNothing) {
    DiagnosticsApiCapture capture;
    auto source =
        std::make_shared<Diagnostics::FakeLineSource>(std::deque<std::string>{"{\"method\":\"ping\"}"});
    DiagnosticsRequestReader reader(source, capture.writer);
    Lumiq::Coord::CancellationTokenSource cancelled;
    cancelled.Cancel();
    EXPECT_THROW(reader.ReadNextRequestAsync(cancelled.Token()), Lumiq::Coord::OperationCanceledException);
    EXPECT_TRUE(reader.ReadNextRequestAsync(Lumiq::Coord::CancellationToken::None()).has_value());
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Protocol
