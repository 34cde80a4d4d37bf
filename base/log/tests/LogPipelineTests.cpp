// The logging pipeline: level gates, events that keep their properties, enrichment, exceptions, closing.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/log/CapturingSink.hpp"
#include "base/log/LogPipeline.hpp"
#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "base/log/MessageTemplateCache.hpp"
#include "base/log/ProcessLog.hpp"
#include "testing/CapturedProcessLog.hpp"

namespace Sample {

// A value whose conversion fails, as a broken ToLogValue would.
struct Unloggable {};
inline Lumiq::Log::LogValue ToLogValue(const Unloggable&) {
    throw std::runtime_error("cannot capture");
}

}  // namespace Sample

namespace Lumiq::Log {
namespace {

using namespace std::chrono_literals;

std::shared_ptr<LogPipeline> MakePipeline(
    const std::shared_ptr<CapturingSink>& sink, LogLevel minimum = LogLevel::Trace,
    std::vector<std::shared_ptr<const ILogEventEnricher>> enrichers = {}) {
    LogPipelineOptions options;
    options.minimumLevel = minimum;
    options.sinks = {sink};
    options.enrichers = std::move(enrichers);
    return LogPipeline::Create(std::move(options));
}

struct GateCase {
    const char* name;
    LogLevel filter;   // the factory's level filter
    LogLevel minimum;  // the pipeline's minimum
    LogLevel level;
    bool written;
};

class LevelGateTest : public ::testing::TestWithParam<GateCase> {};

TEST_P(LevelGateTest, EventPassesBothGatesOrIsDropped) {
    const GateCase& c = GetParam();
    auto sink = std::make_shared<CapturingSink>();
    Logger logger = LoggerFactory(MakePipeline(sink, c.minimum), c.filter).CreateLogger("Lumiqhost.Test");
    EXPECT_EQ(logger.IsEnabled(c.level), c.written);
    logger.Log(c.level, "line {N}", 1);
    EXPECT_EQ(sink->Count(), c.written ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Gates, LevelGateTest,
    ::testing::Values(
        GateCase{"BothOpen", LogLevel::Trace, LogLevel::Trace, LogLevel::Trace, true},
        GateCase{"FilterBlocksInformation", LogLevel::Warning, LogLevel::Trace, LogLevel::Information, false},
        GateCase{"FilterPassesWarning", LogLevel::Warning, LogLevel::Trace, LogLevel::Warning, true},
        GateCase{"MinimumBlocksDebug", LogLevel::Trace, LogLevel::Information, LogLevel::Debug, false},
        GateCase{"AtBothLevels", LogLevel::Error, LogLevel::Error, LogLevel::Error, true},
        GateCase{"FilterNoneBlocksCritical", LogLevel::None, LogLevel::Trace, LogLevel::Critical, false},
        GateCase{"MinimumNoneBlocksCritical", LogLevel::Trace, LogLevel::None, LogLevel::Critical, false},
        GateCase{"EventLevelNoneNeverWritten", LogLevel::Trace, LogLevel::Trace, LogLevel::None, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogPipelineTest, EventKeepsNamedPropertiesForFrontEnds) {
    auto sink = std::make_shared<CapturingSink>();
    Logger logger(MakePipeline(sink), "Lumiqhost.Diagnostics.Logging.LoggerApiExtensions");
    const std::string json = R"({"id":"1","result":{"pong":true},"kind":"response","ok":true})";
    logger.Information("{DiagApiJson:l}", json);
    logger.Warning("Failed to set SaveTo={SaveTo}, EDS error 0x{Error:X8}", "Both", 0x81u);

    auto events = sink->Events();
    ASSERT_EQ(events.size(), 2u);
    const LogValue* payload = events[0].FindProperty("DiagApiJson");
    ASSERT_NE(payload, nullptr);
    ASSERT_NE(payload->AsString(), nullptr);
    EXPECT_EQ(*payload->AsString(), json);
    EXPECT_EQ(events[0].RenderMessage(), json);  // ":l" renders the text exactly, even without a style
    EXPECT_EQ(events[0].SourceContext(), "Lumiqhost.Diagnostics.Logging.LoggerApiExtensions");
    EXPECT_EQ(events[0].Level(), LogLevel::Information);
    EXPECT_EQ(events[0].FindProperty("SaveTo"), nullptr);

    EXPECT_EQ(events[1].Template().Text(), "Failed to set SaveTo={SaveTo}, EDS error 0x{Error:X8}");
    ASSERT_NE(events[1].FindProperty("Error"), nullptr);
    EXPECT_EQ(*events[1].FindProperty("Error"), LogValue::Integer(0x81u));
    EXPECT_EQ(sink->Messages()[1], "Failed to set SaveTo=Both, EDS error 0x00000081");
}

TEST(LogPipelineTest, ExceptionOverloadAttachesTheException) {
    auto sink = std::make_shared<CapturingSink>();
    Logger logger(MakePipeline(sink), "Lumiqhost.Diagnostics.Dispatcher");
    auto failure = std::make_exception_ptr(std::invalid_argument("bad request"));
    logger.Error(failure, "Diagnostics method '{Method}' failed", "ping");
    logger.Critical(std::exception_ptr(), "no exception {X}", 1);

    auto events = sink->Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Exception(), failure);
    EXPECT_EQ(events[0].ExceptionText(), "std::invalid_argument: bad request");
    EXPECT_EQ(sink->Messages()[0], "Diagnostics method 'ping' failed");
    EXPECT_TRUE(events[1].ExceptionText().empty());
}

class AddProperty final : public ILogEventEnricher {
  public:
    AddProperty(std::string name, std::string value) : name_(std::move(name)), value_(std::move(value)) {}
    void Enrich(LogEvent& event) const override {
        event.AddPropertyIfAbsent({name_, LogValue::String(value_)});
    }

  private:
    std::string name_;
    std::string value_;
};

class ThrowingEnricher final : public ILogEventEnricher {
  public:
    void Enrich(LogEvent&) const override { throw std::runtime_error("enricher failed"); }
};

TEST(LogPipelineTest, EnrichersRunInOrderWithoutReplacingTemplateProperties) {
    auto sink = std::make_shared<CapturingSink>();
    auto pipeline =
        MakePipeline(sink, LogLevel::Trace,
                     {std::make_shared<AddProperty>("Stage", "first"), std::make_shared<ThrowingEnricher>(),
                      std::make_shared<AddProperty>("Stage", "second"),
                      std::make_shared<AddProperty>("Camera", "enriched")});
    Logger(pipeline, "C").Information("{Camera} at {Stage2}", "from template", "x");

    auto events = sink->Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(*events[0].FindProperty("Stage")->AsString(), "first");
    EXPECT_EQ(*events[0].FindProperty("Camera")->AsString(), "from template");
}

TEST(LogPipelineTest, FailedCaptureLosesTheLineButNeverThrows) {
    auto sink = std::make_shared<CapturingSink>();
    Logger logger(MakePipeline(sink), "C");
    EXPECT_NO_THROW(logger.Error("value {V}", Sample::Unloggable{}));
    logger.Information("after");
    EXPECT_EQ(sink->Messages(), std::vector<std::string>{"after"});
}

TEST(LogPipelineTest, TimestampComesFromTheConfiguredClock) {
    auto sink = std::make_shared<CapturingSink>();
    const auto fixed = std::chrono::sys_days(std::chrono::year(2026) / 1 / 31) + std::chrono::hours(14);
    LogPipelineOptions options;
    options.sinks = {sink};
    options.clock = [fixed] { return std::chrono::system_clock::time_point(fixed); };
    Logger(LogPipeline::Create(std::move(options)), "C").Debug("tick");
    ASSERT_EQ(sink->Count(), 1u);
    EXPECT_EQ(sink->Events()[0].Timestamp(), fixed);
}

class CountingSink final : public ILogEventSink {
  public:
    void Emit(const LogEvent&) noexcept override { ++emitted; }
    void Close() noexcept override { ++closed; }
    std::atomic<int> emitted{0};
    std::atomic<int> closed{0};
};

TEST(LogPipelineTest, CloseAndFlushClosesSinksOnceAndDropsLaterLines) {
    auto sink = std::make_shared<CountingSink>();
    LogPipelineOptions options;
    options.sinks = {sink};
    auto pipeline = LogPipeline::Create(std::move(options));
    Logger logger(pipeline, "C");
    logger.Information("before");
    EXPECT_TRUE(pipeline->CloseAndFlush(1s));
    logger.Critical("after");
    pipeline->Write(LogEvent::FromTemplate({}, LogLevel::Critical, MessageTemplate::Parse("direct"), {}));
    EXPECT_TRUE(pipeline->CloseAndFlush(1s));
    EXPECT_EQ(sink->emitted.load(), 1);
    EXPECT_EQ(sink->closed.load(), 1);
    EXPECT_FALSE(logger.IsEnabled(LogLevel::Critical));
}

// A sink whose output hangs until released (a console nobody reads).
class BlockingSink final : public ILogEventSink {
  public:
    void Emit(const LogEvent&) noexcept override {
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
    }
    void Close() noexcept override { closed = true; }
    void WaitEntered() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return entered_; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    std::atomic<bool> closed{false};

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool released_ = false;
};

TEST(LogPipelineTest, CloseAndFlushIsBoundedWhenAWriteHangs) {
    auto sink = std::make_shared<BlockingSink>();
    LogPipelineOptions options;
    options.sinks = {sink};
    auto pipeline = LogPipeline::Create(std::move(options));
    std::thread writer([&] { Logger(pipeline, "C").Error("stuck"); });
    sink->WaitEntered();

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(pipeline->CloseAndFlush(50ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_TRUE(sink->closed.load());
    sink->Release();
    writer.join();
}

TEST(LogPipelineTest, CloseWhileManyThreadsLogLetsNothingThroughAfterwards) {
    auto sink = std::make_shared<CountingSink>();
    LogPipelineOptions options;
    options.sinks = {sink};
    auto pipeline = LogPipeline::Create(std::move(options));
    std::atomic<bool> stop{false};
    std::atomic<int> started{0};
    constexpr int kThreads = 6;
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            Logger logger(pipeline, "Lumiqhost.Worker" + std::to_string(t));
            const std::string text = "Worker " + std::to_string(t) + " step {Step} of {Total}";
            started.fetch_add(1);
            for (int i = 0; !stop.load(); ++i) {
                logger.Information(text, i, 100);  // distinct templates also race in the template cache
            }
        });
    }
    while (started.load() < kThreads || sink->emitted.load() < 200) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(pipeline->CloseAndFlush(5s));
    const int atClose = sink->emitted.load();
    std::this_thread::sleep_for(10ms);
    stop = true;
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(sink->emitted.load(), atClose);
    EXPECT_EQ(sink->closed.load(), 1);
}

TEST(LogPipelineTest, DefaultLoggerAndSilentPipelineWriteNothing) {
    Logger none;
    EXPECT_FALSE(none.IsEnabled(LogLevel::Critical));
    EXPECT_NO_THROW(none.Critical("nothing {X}", 1));
    EXPECT_FALSE(Logger(LogPipeline::Silent(), "C").IsEnabled(LogLevel::Critical));
}

TEST(LogPipelineTest, TemplateTextIsParsedOnceAndShared) {
    std::string text = "Cached {Value} template";
    auto first = MessageTemplateCache::Get(text);
    auto second = MessageTemplateCache::Get(std::string(text));
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first->Text(), text);
}

TEST(ProcessLogTest, SilentUntilInstalledThenWritesStraightThroughItsMinimum) {
    auto sink = std::make_shared<CapturingSink>();
    ProcessLog::Install(nullptr);
    ProcessLog::ForContext("Lumiqhost.LumiqServerApplication").Critical("lost");

    ProcessLog::Install(MakePipeline(sink, LogLevel::Information));
    ProcessLog::ForContext("Lumiqhost.LumiqServerApplication")
        .Critical("Application terminated unexpectedly");
    ProcessLog::ForContext().Debug("below the minimum");
    ProcessLog::ForContext().Information("no context");
    EXPECT_TRUE(ProcessLog::CloseAndFlush(1s));
    ProcessLog::ForContext().Critical("after close");
    ProcessLog::Install(nullptr);

    auto events = sink->Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].SourceContext(), "Lumiqhost.LumiqServerApplication");
    EXPECT_EQ(events[0].RenderMessage(), "Application terminated unexpectedly");
    EXPECT_EQ(events[1].FindProperty("SourceContext"), nullptr);
}

// Once installed, the process log is where cancellation callbacks' failures go: each one at Error,
// with its exception, while the canceller carries on.
TEST(ProcessLogTest, LogsTheFailureOfACancellationCallbackAtError) {
    Lumiq::Testing::CapturedProcessLog log;
    Lumiq::Coord::CancellationTokenSource source;
    auto broken = source.Token().Register([] { throw std::runtime_error("close session failed"); });
    EXPECT_NO_THROW(source.Cancel());

    const std::vector<std::string> failures = log.WaitForCallbackFailures(1);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("close session failed"), std::string::npos) << failures[0];
    const std::vector<LogEvent> events = log.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].RenderMessage(), "A cancellation callback failed.");
}

}  // namespace
}  // namespace Lumiq::Log
