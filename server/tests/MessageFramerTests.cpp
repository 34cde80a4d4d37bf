// The framing reader on its own, where the reads are exactly the test's pieces (over loopback the
// kernel may join them): what each read completes, and the tail it keeps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/SocketServer/MessageFramer.hpp"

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
    MessageFramer framer;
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

}  // namespace
}  // namespace Lumiqhost::SocketServer
