// The reading side of the framing over loopback, through the connection handler and the command
// pipeline: how the bytes a client writes (split, joined, blank, broken UTF-8) become answers.
// Each case writes its pieces, then a closing echo request; the answers read before that echo's
// answer are exactly the case's.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/tests/PipelineServerHarness.hpp"

namespace Lumiqhost::SocketServer {
namespace {

using Lumiq::Testing::FrameClient;

// The last write of a case must end with the separator 0x1E. Otherwise the closing request would
// join the leftover bytes and be read as part of the same message.
struct FramingCase {
    std::string name;
    std::vector<std::string> writes;   // each sent with its own send call, in order
    std::vector<std::string> answers;  // expected frames, in order
};

// GoogleTest prints a case through this; without it the struct would be shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const FramingCase& framingCase) {
    return out << framingCase.name;
}

const std::string kEcho = EchoRequest("hi", 1);
const std::string kEchoAnswer = EchoAnswer("hi", 1);

// In the invalid UTF-8 case the literal is broken after \xFF because a hex escape takes every hex
// digit that follows, so "abc" would otherwise become part of the escape.
std::vector<FramingCase> FramingCases() {
    const std::string accented = EchoRequest("\xC3\xA9", 2);  // U+00E9 as two bytes
    const std::size_t split = accented.find('\xA9');
    return {
        {"SplitOverReads",
         {kEcho.substr(0, 10), kEcho.substr(10, 25), kEcho.substr(35) + "\x1E"},
         {kEchoAnswer}},
        {"SplitInsideUtf8Character",
         {accented.substr(0, split), accented.substr(split) + "\x1E"},
         {EchoAnswer("\\u00E9", 2)}},
        {"ThreeFramesInOneWrite",
         {EchoRequest("a", 1) + "\x1E" + EchoRequest("b", 2) + "\x1E" + EchoRequest("c", 3) + "\x1E"},
         {EchoAnswer("a", 1), EchoAnswer("b", 2), EchoAnswer("c", 3)}},
        {"TwoSeparatorsInARow", {"\x1E\x1E"}, {}},
        {"SeparatorAtTheStart", {"\x1E" + kEcho + "\x1E"}, {kEchoAnswer}},
        {"BlanksAndLineBreaksOnly", {" \r\n\x1E"}, {}},
        {"BlanksAroundJsonTrimmed", {" \r\n\t" + kEcho + " \n\x1E"}, {kEchoAnswer}},
        {"UnicodeWhiteSpaceAroundJsonTrimmed",
         {"\xC2\xA0\xE3\x80\x80\xC2\x85" + kEcho + "\xE2\x80\xA8\xE2\x80\xA9\x0B\x1E"},
         {kEchoAnswer}},
        {"ByteOrderMarkIsNotWhiteSpace",
         {"\xEF\xBB\xBFhello\x1E"},
         {R"({"ClientId":"UNKNOWN","ErrNo":9961,"Error":"Received unknown command: \u0027\uFEFFhello\u0027","Type":"CommandResponse","ClientSeqId":-1,"Cmd":"ERROR","CmdResult":"Error","Message":"Received unknown command"})"}},
        {"InvalidUtf8BecomesReplacementCharacter",
         {"\xFF"
          "abc\xC3\x1E"},
         {R"({"ClientId":"UNKNOWN","ErrNo":9961,"Error":"Received unknown command: \u0027\uFFFDabc\uFFFD\u0027","Type":"CommandResponse","ClientSeqId":-1,"Cmd":"ERROR","CmdResult":"Error","Message":"Received unknown command"})"}},
    };
}

class SocketFramingTest : public ::testing::TestWithParam<FramingCase> {
  protected:
    // Each case gets a server of its own, already started when the test body connects.
    void SetUp() override { harness_.Start(); }

    PipelineServerHarness harness_;
};

TEST_P(SocketFramingTest, AnswersExactlyTheCompletedMessages) {
    const FramingCase& framingCase = GetParam();
    FrameClient client = harness_.Connect();
    // Separate sends do not force separate reads: TCP is a byte stream and may join the pieces, so
    // the expected answers must hold either way.
    for (const std::string& piece : framingCase.writes) {
        client.Send(piece);
    }
    // Answers come back in request order, so this echo's answer marks the end of the case's own.
    // Its data and sequence number 99 must not be used by a case.
    client.SendFrame(EchoRequest("end", 99));

    std::vector<std::string> answers;
    const std::string closing = EchoAnswer("end", 99);
    // Reads at most one frame more than expected. With three answers, the fourth read should be
    // the closing one; a surplus answer is kept instead and fails the comparison. A missing answer
    // brings the closing one early, so the loop never waits for a frame that will not come.
    for (std::size_t i = 0; i <= framingCase.answers.size(); ++i) {
        std::string answer = client.ReadFrameText();
        if (answer == closing) {
            break;
        }
        answers.push_back(std::move(answer));
    }
    EXPECT_EQ(answers, framingCase.answers);
}

INSTANTIATE_TEST_SUITE_P(Cases, SocketFramingTest, ::testing::ValuesIn(FramingCases()),
                         [](const ::testing::TestParamInfo<FramingCase>& info) { return info.param.name; });

// The text sent is a complete, valid echo request, so only the absent separator can keep it from
// being run.
TEST(SocketFramingTailTest, TailWithoutSeparatorIsDroppedAtClose) {
    PipelineServerHarness harness;
    harness.Start();
    FrameClient client = harness.Connect();
    client.Send(kEcho);
    // Ends only the sending direction, so the client can still see the server close its side.
    client.ShutdownWrite();

    EXPECT_TRUE(client.WaitForClose());
    // Waiting for this line first gives the two absence checks below a finished connection to look
    // at, not one still reading.
    EXPECT_TRUE(harness.WaitForLogLine("Client disconnected."));
    EXPECT_FALSE(harness.HasLogLine("Processing command"));
    EXPECT_FALSE(harness.HasLogLine("Received unknown command"));
}

}  // namespace
}  // namespace Lumiqhost::SocketServer
