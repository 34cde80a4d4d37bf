// The framing reader on its own, where the reads are exactly the test's pieces (over loopback the
// kernel may join them): what each read completes, the tail it keeps, and where the size limit
// stops it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/SocketServer/MessageFramer.hpp"
#include "server/SocketServer/SocketService.hpp"

namespace Lumiqhost::SocketServer {
namespace {

struct FramerCase {
    std::string name;
    std::vector<std::string> reads;
    std::vector<std::vector<std::string>> messagesAfterEachRead;
    std::size_t pendingAtEnd;
};

std::ostream& operator<<(std::ostream& out, const FramerCase& framerCase) {
    return out << framerCase.name;
}

class MessageFramerTest : public ::testing::TestWithParam<FramerCase> {};

TEST_P(MessageFramerTest, DeliversEachMessageOnceWhenItsSeparatorArrives) {
    const FramerCase& framerCase = GetParam();
    MessageFramer framer(1024);
    for (std::size_t i = 0; i < framerCase.reads.size(); ++i) {
        framer.Append(framerCase.reads[i].data(), framerCase.reads[i].size());
        EXPECT_EQ(framer.GetMessages(), framerCase.messagesAfterEachRead[i]) << "after read " << i;
    }
    EXPECT_EQ(framer.PendingBytes(), framerCase.pendingAtEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageFramerTest,
    ::testing::Values(
        FramerCase{"SplitOverThreeReads", {"{\"a\"", ":1", "}\x1E"}, {{}, {}, {"{\"a\":1}"}}, 0},
        FramerCase{"CharacterSplitBetweenReads", {"\xC3", "\xA9\x1E"}, {{}, {"\xC3\xA9"}}, 0},
        FramerCase{"SeveralInOneReadThenATail",
                   {"a\x1E"
                    "b\x1E"
                    "c\x1E"
                    "d"},
                   {{"a", "b", "c"}},
                   1},
        FramerCase{"TailCompletedLater",
                   {"ab\x1E"
                    "cd",
                    "e\x1E"},
                   {{"ab"}, {"cde"}},
                   0},
        FramerCase{"EmptyAndBlankMessagesAreDropped", {"\x1E\x1E \r\n\x1E\xE2\x80\x83\x1E"}, {{}}, 0},
        FramerCase{"InvalidBytesBecomeReplacementCharacters",
                   {"\xFF"
                    "x\xC3\x1E"},
                   {{"\xEF\xBF\xBDx\xEF\xBF\xBD"}},
                   0},
        FramerCase{"ByteOrderMarkIsKept", {"\xEF\xBB\xBFx\x1E"}, {{"\xEF\xBB\xBFx"}}, 0}),
    [](const ::testing::TestParamInfo<FramerCase>& info) { return info.param.name; });

// The server's limit: a message may hold at most this many bytes before its separator.
constexpr std::size_t kLimit = SocketService::kMaxPendingBytes;

// A stream cut into reads at the given offsets.
std::vector<std::string> CutAt(const std::string& stream, std::vector<std::size_t> cuts) {
    std::vector<std::string> reads;
    std::size_t from = 0;
    cuts.push_back(stream.size());
    for (const std::size_t cut : cuts) {
        reads.push_back(stream.substr(from, cut - from));
        from = cut;
    }
    return reads;
}

// A stream cut into reads of `size` bytes (the last may be shorter).
std::vector<std::size_t> Every(std::size_t size, std::size_t streamSize) {
    std::vector<std::size_t> cuts;
    for (std::size_t cut = size; cut < streamSize; cut += size) {
        cuts.push_back(cut);
    }
    return cuts;
}

// "a", then one message of `bodySize` bytes, then "b", each with its separator.
std::string StreamAround(std::size_t bodySize) {
    return "a\x1E" + std::string(bodySize, 'x') + "\x1E" + "b\x1E";
}

struct SplitCase {
    std::string name;
    std::size_t bodySize;
    // Offsets at which the stream is cut into reads.
    std::vector<std::size_t> cuts;
};

std::ostream& operator<<(std::ostream& out, const SplitCase& splitCase) {
    return out << splitCase.name;
}

// The framer at the server's limit, fed the case's stream in the case's reads.
class SplitFramerTest : public ::testing::TestWithParam<SplitCase> {
  protected:
    // Every message delivered, in order.
    std::vector<std::string> FrameTheCase() {
        std::vector<std::string> delivered;
        for (const std::string& read : CutAt(StreamAround(GetParam().bodySize), GetParam().cuts)) {
            framer_.Append(read.data(), read.size());
            for (std::string& message : framer_.GetMessages()) {
                delivered.push_back(std::move(message));
            }
        }
        return delivered;
    }

    MessageFramer framer_{kLimit};
};

constexpr std::size_t kTooLong = kLimit + 60'000;
// Where the long message's bytes start and where its separator is.
constexpr std::size_t kBodyStart = 2;
constexpr std::size_t kTooLongEnd = kBodyStart + kTooLong;

class TooLongMessageTest : public SplitFramerTest {};

// However the reads cut it, a message past the limit overflows the framer: what came before it is
// delivered, it and what follows are not.
TEST_P(TooLongMessageTest, IsRefusedWhereverTheReadsSplitIt) {
    EXPECT_EQ(FrameTheCase(), std::vector<std::string>{"a"});
    EXPECT_TRUE(framer_.Overflowed());
    EXPECT_EQ(framer_.PendingBytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Splits, TooLongMessageTest,
    ::testing::Values(SplitCase{"AllInOneRead", kTooLong, {}},
                      SplitCase{"AfterTheFirstMessage", kTooLong, {kBodyStart}},
                      SplitCase{"AtTheLimit", kTooLong, {kBodyStart + kLimit}},
                      SplitCase{"OnePastTheLimit", kTooLong, {kBodyStart + kLimit + 1}},
                      SplitCase{"JustBeforeItsSeparator", kTooLong, {kTooLongEnd}},
                      SplitCase{"JustAfterItsSeparator", kTooLong, {kTooLongEnd + 1}},
                      SplitCase{"SeparatorAloneInARead", kTooLong, {kTooLongEnd, kTooLongEnd + 1}},
                      SplitCase{"ReadsOf60000Bytes", kTooLong, Every(60'000, kTooLongEnd + 3)},
                      SplitCase{"ReadsOf64KiB", kTooLong, Every(64 * 1024, kTooLongEnd + 3)},
                      SplitCase{"ReadsOfTheLimit", kTooLong, Every(kLimit, kTooLongEnd + 3)},
                      SplitCase{"OneByteOverInOneRead", kLimit + 1, {}},
                      SplitCase{"OneByteOverWithItsSeparatorLater", kLimit + 1, {kBodyStart + kLimit + 1}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

class MessageAtTheLimitTest : public SplitFramerTest {};

TEST_P(MessageAtTheLimitTest, IsDeliveredWhereverTheReadsSplitIt) {
    EXPECT_EQ(FrameTheCase(), (std::vector<std::string>{"a", std::string(kLimit, 'x'), "b"}));
    EXPECT_FALSE(framer_.Overflowed());
}

INSTANTIATE_TEST_SUITE_P(
    Splits, MessageAtTheLimitTest,
    ::testing::Values(SplitCase{"AllInOneRead", kLimit, {}},
                      SplitCase{
                          "SeparatorAloneInARead", kLimit, {kBodyStart + kLimit, kBodyStart + kLimit + 1}},
                      SplitCase{"ReadsOf60000Bytes", kLimit, Every(60'000, kBodyStart + kLimit + 3)}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

}  // namespace
}  // namespace Lumiqhost::SocketServer
