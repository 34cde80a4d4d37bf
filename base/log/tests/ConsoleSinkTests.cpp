// The console sink: exact bytes per event, whole lines when many threads log at once, a dead output.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/log/ConsoleSink.hpp"
#include "base/log/LineTemplateFormatter.hpp"
#include "base/log/LogPipeline.hpp"
#include "base/log/Logger.hpp"
#include "testing/TempDirectory.hpp"
#include "testing/TextFiles.hpp"

namespace Lumiq::Log {
namespace {

class ConsoleSinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = (directory_.Path() / "console.txt").string();
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    std::shared_ptr<LogPipeline> Pipeline(std::string_view outputTemplate) {
        LogPipelineOptions options;
        options.sinks = {
            std::make_shared<ConsoleSink>(std::make_shared<LineTemplateFormatter>(outputTemplate), fd_)};
        return LogPipeline::Create(std::move(options));
    }
    std::string Written() const { return Testing::ReadText(path_); }

    Testing::TempDirectory directory_;
    std::string path_;
    int fd_ = -1;
};

TEST_F(ConsoleSinkTest, WritesEachFormattedEventAsItArrives) {
    auto pipeline = Pipeline("[{Level:u3}] {SourceContext}: {Message:lj}{NewLine}");
    Logger logger(pipeline, "Lumiqhost.Program");
    logger.Information("Listening on {Port}", 6000);
    EXPECT_EQ(Written(), "[INF] Lumiqhost.Program: Listening on 6000\n");  // nothing held back
    logger.Warning("Port must be greater than {Min}", 0);
    EXPECT_EQ(
        Written(),
        "[INF] Lumiqhost.Program: Listening on 6000\n[WRN] Lumiqhost.Program: Port must be greater than 0\n");
}

TEST_F(ConsoleSinkTest, LinesFromManyThreadsNeverInterleave) {
    constexpr int kThreads = 8;
    constexpr int kLinesPerThread = 300;
    const std::string payload(300, 'p');  // long lines make a torn write visible
    auto pipeline = Pipeline("{Message:lj}{NewLine}");
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            Logger logger(pipeline, "Lumiqhost.Test");
            for (int i = 0; i < kLinesPerThread; ++i) {
                logger.Information("T{Thread} N{Index} {Payload} end", t, i, payload);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }

    std::istringstream lines(Written());
    std::map<int, int> nextIndex;
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        int thread = -1;
        int index = -1;
        char rest[400] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "T%d N%d %399s", &thread, &index, rest), 3) << line;
        ASSERT_EQ(line, "T" + std::to_string(thread) + " N" + std::to_string(index) + " " + payload + " end");
        EXPECT_EQ(index, nextIndex[thread]++) << "lines of one thread out of order";
        ++count;
    }
    EXPECT_EQ(count, kThreads * kLinesPerThread);
}

TEST_F(ConsoleSinkTest, DeadOutputLosesLinesSilently) {
    ::close(fd_);
    const int deadFd = fd_;
    fd_ = -1;
    ConsoleSink sink(std::make_shared<LineTemplateFormatter>(), deadFd);
    auto event = LogEvent::FromTemplate({}, LogLevel::Error, MessageTemplate::Parse("gone"), {});
    EXPECT_NO_THROW(sink.Emit(event));
}

}  // namespace
}  // namespace Lumiq::Log
