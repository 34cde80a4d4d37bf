// The log file output: names, the daily and size roll, start-up append, retention per base name, one
// writer per file.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/lumiqhost/Logging/RollingFileSink.hpp"
#include "base/log/LogEvent.hpp"
#include "base/log/MessageTemplate.hpp"
#include "testing/ManualWallClock.hpp"
#include "testing/TempDirectory.hpp"
#include "testing/TextFiles.hpp"

namespace Lumiqhost::Logging {
namespace {

using Lumiq::Testing::FileNames;
using Lumiq::Testing::LocalTime;
using Lumiq::Testing::ReadText;

// Writes the rendered message and a line feed, so file sizes are easy to reason about.
class MessageLineFormatter final : public Lumiq::Log::ILogEventFormatter {
  public:
    // The line feed is the one byte added to the message, so a line of n characters takes n + 1
    // bytes; the size limits in the tests below count on that.
    void Format(const Lumiq::Log::LogEvent& event, std::string& output) const override {
        output += event.RenderMessage(Lumiq::Log::MessageRenderStyle{true, true});
        output += '\n';
    }
};

// The text is parsed as a template with no arguments, so braces in it would be read as template
// syntax. The event carries the real time, not the fixture's clock, so the dates expected in file
// names can come only from the sink's clock option.
Lumiq::Log::LogEvent Line(const std::string& text) {
    return Lumiq::Log::LogEvent(std::chrono::system_clock::now(), Lumiq::Log::LogLevel::Information,
                                Lumiq::Log::MessageTemplate::Parse(text), {});
}

// Binary mode keeps the size equal to content.size(). The temporary stream closes at the end of
// the statement, so the bytes are in the file before a sink looks at the folder.
void Touch(const std::filesystem::path& path, const std::string& content = "x\n") {
    std::ofstream(path, std::ios::binary) << content;
}

class RollingFileSinkTest : public testing::Test {
  protected:
    // The clock callback captures the fixture, so a sink must not outlive the test body. Two calls
    // with the same base name give two independent sinks over one folder.
    std::unique_ptr<RollingFileSink> MakeSink(const std::string& baseName = "lqh", std::uint64_t limit = 1000,
                                              std::size_t retained = 31) {
        RollingFileSinkOptions options;
        options.directory = folder_.Path();
        options.baseName = baseName;
        options.fileSizeLimitBytes = limit;
        options.retainedFileCountLimit = retained;
        options.formatter = std::make_shared<MessageLineFormatter>();
        options.clock = [this] { return clock_.Now(); };
        return std::make_unique<RollingFileSink>(std::move(options));
    }

    std::string Read(const std::string& name) const { return ReadText(folder_.Path() / name); }

    Lumiq::Testing::TempDirectory folder_;
    // Noon keeps the tests clear of midnight unless they move the clock, and the last day of the
    // month makes the next day change the month in the file name as well.
    Lumiq::Testing::ManualWallClock clock_{LocalTime(2026, 1, 31, 12, 0, 0)};
};

TEST_F(RollingFileSinkTest, NamesTheFileAfterTheLocalDate) {
    auto sink = MakeSink();
    sink->Emit(Line("first"));
    EXPECT_EQ(sink->CurrentPath().filename(), "lqh20260131.log");
    EXPECT_EQ(Read("lqh20260131.log"), "first\n");
    // The sequence is padded to three digits, 12 becoming _012; sequence 0 gives no suffix at all,
    // as the retention tests rely on.
    EXPECT_EQ(RollingFileSink::FileName("lqh-diag", "20260131", 12), "lqh-diag20260131_012.log");
}

TEST_F(RollingFileSinkTest, StartsANewFileAtLocalMidnight) {
    clock_.Set(LocalTime(2026, 1, 31, 23, 59, 59));
    auto sink = MakeSink();
    sink->Emit(Line("before midnight"));
    // 23:59:59 plus two seconds is 00:00:01 on 1 February. The further hour stays within that day,
    // so the third line must join the second file.
    clock_.Advance(std::chrono::seconds(2));
    sink->Emit(Line("after midnight"));
    clock_.Advance(std::chrono::hours(1));
    sink->Emit(Line("later"));
    EXPECT_EQ(Read("lqh20260131.log"), "before midnight\n");
    EXPECT_EQ(Read("lqh20260201.log"), "after midnight\nlater\n");
}

TEST_F(RollingFileSinkTest, RollsToTheNextSequenceOnceAFileHasReachedTheLimit) {
    // The size is compared before a write: at 10 bytes the file still takes a line, at 20 it has
    // reached the limit and the next line opens a new file. Five lines therefore split 2, 2 and 1.
    auto sink = MakeSink("lqh", 20);
    const std::string nine = "123456789";  // 10 bytes per line
    for (int i = 0; i < 5; ++i) {
        sink->Emit(Line(nine));
    }
    EXPECT_EQ(Read("lqh20260131.log"), nine + "\n" + nine + "\n");
    EXPECT_EQ(Read("lqh20260131_001.log"), nine + "\n" + nine + "\n");
    EXPECT_EQ(Read("lqh20260131_002.log"), nine + "\n");
    // A new date starts again without a sequence suffix, although the day before had got to _002.
    clock_.Advance(std::chrono::hours(24));
    sink->Emit(Line("next day"));
    EXPECT_EQ(Read("lqh20260201.log"), "next day\n");
}

// One folder state before start-up, as file name and content pairs, with the file that must
// receive the line "new" and its whole content afterwards.
struct StartupCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> existing;
    std::string expectedFile;
    std::string expectedContent;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of a dump of
// the struct's bytes.
void PrintTo(const StartupCase& c, std::ostream* out) {
    *out << c.name;
}

class RollingFileSinkStartup : public RollingFileSinkTest, public testing::WithParamInterface<StartupCase> {};

TEST_P(RollingFileSinkStartup, AppendsToTodaysNewestFileUnderTheLimit) {
    const StartupCase& c = GetParam();
    // The files must exist before the sink is made, since the test is about what it finds at
    // start-up.
    for (const auto& [name, content] : c.existing) {
        Touch(folder_.Path() / name, content);
    }
    auto sink = MakeSink("lqh", 20);
    sink->Emit(Line("new"));
    EXPECT_EQ(sink->CurrentPath().filename(), c.expectedFile);
    EXPECT_EQ(Read(c.expectedFile), c.expectedContent);
}

// Sizes are judged against the limit of 20: 4 bytes leave room, exactly 20 do not. NewestSequence
// has a gap at 002 and creates 003 before 001, so the highest sequence must win, not the latest
// write. The "lqh-diag" file checks that a base name beginning with "lqh" is not taken for "lqh"
// itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, RollingFileSinkStartup,
    testing::Values(
        StartupCase{"UnderTheLimit", {{"lqh20260131.log", "old\n"}}, "lqh20260131.log", "old\nnew\n"},
        StartupCase{
            "AtTheLimit", {{"lqh20260131.log", std::string(20, 'o')}}, "lqh20260131_001.log", "new\n"},
        StartupCase{
            "NewestSequence",
            {{"lqh20260131.log", "a\n"}, {"lqh20260131_003.log", "c\n"}, {"lqh20260131_001.log", "b\n"}},
            "lqh20260131_003.log",
            "c\nnew\n"},
        StartupCase{"OtherDayOnly", {{"lqh20260130.log", "y\n"}}, "lqh20260131.log", "new\n"},
        StartupCase{"OtherBaseOnly", {{"lqh-diag20260131.log", "d\n"}}, "lqh20260131.log", "new\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RollingFileSinkTest, KeepsTheNewestFilesOfItsOwnBaseNameOnly) {
    // 40 older files of "lqh": 20 days, two files each; the names of other bases and other files stay.
    for (int day = 1; day <= 20; ++day) {
        std::string date = fmt::format("202601{:02}", day);
        Touch(folder_.Path() / RollingFileSink::FileName("lqh", date, 0));
        Touch(folder_.Path() / RollingFileSink::FileName("lqh", date, 1));
        Touch(folder_.Path() / RollingFileSink::FileName("lqh-diag", date, 0));
    }
    Touch(folder_.Path() / "lqh.log");
    // Seven digits instead of eight, so this is no dated name of the sink and must survive.
    Touch(folder_.Path() / "lqh2026013.log");
    Touch(folder_.Path() / "notes.txt");

    auto sink = MakeSink("lqh", 1000, 31);
    sink->Emit(Line("today"));

    std::set<std::string> names = FileNames(folder_.Path());
    int lqhFiles = 0;
    for (const std::string& name : names) {
        // The prefix leaves out "lqh.log" and the "lqh-diag" files, but the seven-digit name also
        // starts with it and has to be excluded by hand.
        if (name.rfind("lqh2026", 0) == 0 && name != "lqh2026013.log") {
            ++lqhFiles;
        }
    }
    // The limit includes the file being written: today's file plus 30 older ones, which at two
    // files a day is 15 days.
    EXPECT_EQ(lqhFiles, 31);
    EXPECT_TRUE(names.count("lqh20260131.log"));
    EXPECT_TRUE(names.count("lqh20260106.log"));  // the 30 newest older ones: 20260106 .. 20260120
    EXPECT_TRUE(names.count("lqh20260106_001.log"));
    // The newest file beyond the limit, so an off-by-one in the count shows up here first.
    EXPECT_FALSE(names.count("lqh20260105_001.log"));
    EXPECT_FALSE(names.count("lqh20260101.log"));
    for (int day = 1; day <= 20; ++day) {
        EXPECT_TRUE(names.count(RollingFileSink::FileName("lqh-diag", fmt::format("202601{:02}", day), 0)))
            << day;
    }
    EXPECT_TRUE(names.count("lqh.log"));
    EXPECT_TRUE(names.count("lqh2026013.log"));
    EXPECT_TRUE(names.count("notes.txt"));
}

TEST_F(RollingFileSinkTest, DiagnosticsBaseNeverDeletesServerFiles) {
    for (int day = 1; day <= 5; ++day) {
        Touch(folder_.Path() / RollingFileSink::FileName("lqh", fmt::format("202601{:02}", day), 0));
        Touch(folder_.Path() / RollingFileSink::FileName("lqh-diag", fmt::format("202601{:02}", day), 0));
    }
    // With a limit of 2, today's file and the one of 5 January remain. The five "lqh" files exceed
    // that number but belong to another base name.
    auto sink = MakeSink("lqh-diag", 1000, 2);
    sink->Emit(Line("diag"));
    std::set<std::string> names = FileNames(folder_.Path());
    EXPECT_EQ(names, (std::set<std::string>{"lqh20260101.log", "lqh20260102.log", "lqh20260103.log",
                                            "lqh20260104.log", "lqh20260105.log", "lqh-diag20260105.log",
                                            "lqh-diag20260131.log"}));
}

TEST_F(RollingFileSinkTest, RetentionRunsAtEveryNewFile) {
    // Each line is 6 bytes against a limit of 5, so every line fills its file and the next one
    // rolls. Four lines create the plain name, _001, _002 and _003, and the limit of 2 must drop
    // the first two during the run, not just at start-up.
    auto sink = MakeSink("lqh", 5, 2);
    for (int i = 0; i < 4; ++i) {
        sink->Emit(Line("12345"));
    }
    EXPECT_EQ(FileNames(folder_.Path()),
              (std::set<std::string>{"lqh20260131_002.log", "lqh20260131_003.log"}));
}

TEST_F(RollingFileSinkTest, ASecondWriterNeverSharesAFile) {
    auto first = MakeSink();
    // Same folder, base name and date, and the first file stays far below 1000 bytes, so only the
    // other writer's hold on it can send this sink to _001.
    auto second = MakeSink();
    first->Emit(Line("one"));
    second->Emit(Line("two"));
    first->Emit(Line("three"));
    EXPECT_EQ(Read("lqh20260131.log"), "one\nthree\n");
    EXPECT_EQ(Read("lqh20260131_001.log"), "two\n");
    first->Close();
    // A line emitted after Close is dropped; the sink does not reopen its file.
    first->Emit(Line("lost"));
    EXPECT_EQ(Read("lqh20260131.log"), "one\nthree\n");
}

TEST_F(RollingFileSinkTest, LinesFromManyThreadsStayWholeAcrossRolls) {
    // Lines are 100 bytes, so a file takes 41 of them (4100 bytes) before it rolls. The 400 lines
    // need 10 files, below the default retention of 31, so none is deleted before the count.
    auto sink = MakeSink("lqh", 4096);
    const std::string text(99, 'a');
    constexpr int kWriters = 4;
    std::vector<std::thread> writers;
    writers.reserve(kWriters);
    for (int t = 0; t < kWriters; ++t) {
        // The threads use sink and text by reference; both outlive them because of the joins
        // below.
        writers.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                sink->Emit(Line(text));
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    sink->Close();
    std::size_t lines = 0;
    for (const std::string& name : FileNames(folder_.Path())) {
        std::string content = Read(name);
        // A file may pass the limit by at most one line, since the check comes before the write.
        EXPECT_LE(content.size(), 4096u + 100u) << name;
        std::size_t start = 0;
        for (std::size_t end = content.find('\n'); end != std::string::npos;
             end = content.find('\n', start)) {
            EXPECT_EQ(content.substr(start, end - start), text);
            start = end + 1;
            ++lines;
        }
        // Nothing may follow the last line feed, which rules out a line cut off by a roll.
        EXPECT_EQ(start, content.size());
    }
    EXPECT_EQ(lines, 400u);
}

TEST_F(RollingFileSinkTest, AnUnwritableFolderLosesLinesWithoutFailing) {
    RollingFileSinkOptions options;
    // The folder does not exist and the sink does not create it, so the first line cannot be
    // stored; Emit must still return normally and leave the path empty.
    options.directory = folder_.Path() / "missing";
    options.clock = [this] { return clock_.Now(); };
    RollingFileSink sink(std::move(options));
    sink.Emit(Line("lost"));
    EXPECT_TRUE(sink.CurrentPath().empty());
    std::filesystem::create_directory(folder_.Path() / "missing");
    // The clock has not moved, so this shows that a failed open is tried again at the next line,
    // not only at the next roll.
    sink.Emit(Line("kept"));
    EXPECT_EQ(sink.CurrentPath().filename(), "lqh20260131.log");
}

}  // namespace
}  // namespace Lumiqhost::Logging
