// The control file reader: complete lines only, a file that appears later, truncation,
// over-long lines.
#include "simulator/SimControlFile.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/TempDirectory.hpp"

namespace Lumiq::Sim {
namespace {

using Lines = std::vector<std::string>;

// Feeds a growing file to the reader in pieces and checks which lines come out of each read. The
// reader follows a path at which no file exists at first, and keeps its position and any
// unfinished line between reads, so the order of appends and reads matters in these tests. The
// helpers close the file at the end of their statement, which puts the text on disk before the
// next read.
class SimControlFileTest : public ::testing::Test {
  protected:
    void SetUp() override { reader_.Follow(path_.string()); }

    void Append(const std::string& text) { std::ofstream(path_, std::ios::app | std::ios::binary) << text; }
    void Rewrite(const std::string& text) {
        std::ofstream(path_, std::ios::trunc | std::ios::binary) << text;
    }

    // Must stay above path_, whose initial value is built from this directory; members are
    // initialized in the order of declaration.
    Lumiq::Testing::TempDirectory dir_;
    std::filesystem::path path_ = dir_.Path() / "control.jsonl";
    SimControlFile reader_;
};

TEST_F(SimControlFileTest, GivesCompleteNewLinesOnlyOnceTheFileAppears) {
    EXPECT_EQ(reader_.ReadNewLines(), Lines{}) << "no file yet";
    // Ends in the middle of a line: the rest comes with the next Append, and both parts must come
    // out joined.
    Append("{\"a\":1}\n\n  \r\n{\"b\":");
    EXPECT_EQ(reader_.ReadNewLines(), Lines{"{\"a\":1}"}) << "blank lines skipped, the unfinished one kept";
    EXPECT_EQ(reader_.ReadNewLines(), Lines{});
    Append("2}\n{\"c\":3}\n");
    EXPECT_EQ(reader_.ReadNewLines(), (Lines{"{\"b\":2}", "{\"c\":3}"}));
}

TEST_F(SimControlFileTest, TruncatedAndRewrittenFileIsReadAgainFromItsStart) {
    Append("{\"action\":\"plug\",\"camera\":0}\n{\"action\":\"unplug\",\"camera\":0}\n{\"half");
    ASSERT_EQ(reader_.ReadNewLines().size(), 2u);
    // The new text is shorter than what was already read, and a partial line from the old file is
    // still pending.
    Rewrite("{\"x\":1}\n{\"y\":");
    EXPECT_EQ(reader_.ReadNewLines(), Lines{"{\"x\":1}"}) << "nothing of the old partial line is kept";
    Append("2}\n");
    EXPECT_EQ(reader_.ReadNewLines(), Lines{"{\"y\":2}"});
}

TEST_F(SimControlFileTest, LineOverTheCapIsSkippedAndTheNextOneRead) {
    // The cap is inclusive: a line of exactly kMaxLineBytes is returned, one byte more is skipped.
    const std::string atCap(SimControlFile::kMaxLineBytes, 'a');
    const std::string overCap(SimControlFile::kMaxLineBytes + 1, 'b');
    Append(overCap.substr(0, 1000));
    EXPECT_EQ(reader_.ReadNewLines(), Lines{});
    Append(overCap.substr(1000) + "\n" + atCap + "\n{\"after\":1}\n");
    EXPECT_EQ(reader_.ReadNewLines(), (Lines{atCap, "{\"after\":1}"}));
    // An over-long line still growing between reads is dropped as it comes.
    Append(std::string(3 * SimControlFile::kMaxLineBytes, 'c'));
    EXPECT_EQ(reader_.ReadNewLines(), Lines{});
    // The "ccc" is the tail of the dropped line and must not come out as a line of its own.
    Append("ccc\n{\"next\":1}\n");
    EXPECT_EQ(reader_.ReadNewLines(), Lines{"{\"next\":1}"});
}

}  // namespace
}  // namespace Lumiq::Sim
