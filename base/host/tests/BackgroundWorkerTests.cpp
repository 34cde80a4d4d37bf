// A worker's start-up step: the host runs it on the starting thread and starts the next worker only
// once it has ended, while the body's waits never hold the start up; a step that throws fails the start.

#include "base/host/BackgroundWorker.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/host/ApplicationLifetime.hpp"
#include "base/host/Host.hpp"
#include "base/log/LogPipeline.hpp"
#include "base/log/Logger.hpp"
#include "testing/Journal.hpp"

namespace Lumiq::Host {
namespace {

using Lumiq::Coord::CancellationToken;
using Lumiq::Testing::Journal;
using namespace std::chrono_literals;

// Writes "start-up <name>" from its start-up step (and runs `startUp`), then "body <name>" from its
// body, which then waits for the stop.
class StagedWorker final : public BackgroundWorker {
  public:
    StagedWorker(
        std::string name, Journal& journal, std::function<void()> startUp = [] {})
        : BackgroundWorker(std::move(name)), journal_(journal), startUp_(std::move(startUp)) {}

    std::thread::id StartUpThread() const { return startUpThread_; }

  protected:
    void StartUp() override {
        startUpThread_ = std::this_thread::get_id();
        journal_.Add("start-up " + Name());
        startUp_();
    }
    void ExecuteAsync(const CancellationToken& stoppingToken) override {
        journal_.Add("body " + Name());
        stoppingToken.WaitFor(10s);
    }

  private:
    Journal& journal_;
    const std::function<void()> startUp_;
    std::thread::id startUpThread_;
};

class RecordingService final : public IHostedService {
  public:
    RecordingService(std::string name, Journal& journal) : name_(std::move(name)), journal_(journal) {}

    std::string Name() const override { return name_; }
    void StartAsync(const CancellationToken&) override { journal_.Add("start " + name_); }
    void StopAsync(const CancellationToken&) override { journal_.Add("stop " + name_); }

  private:
    const std::string name_;
    Journal& journal_;
};

class BackgroundWorkerStartTest : public ::testing::Test {
  protected:
    BackgroundWorkerStartTest()
        : host_(lifetime_, Lumiq::Log::Logger(Lumiq::Log::LogPipeline::Create({}), "Test.Host"), 5s) {}

    // The journal without the bodies' entries, whose place depends on their threads.
    std::vector<std::string> StartEntries() const {
        std::vector<std::string> entries;
        for (const std::string& entry : journal_.Entries()) {
            if (entry.rfind("body ", 0) != 0) {
                entries.push_back(entry);
            }
        }
        return entries;
    }

    Journal journal_;
    std::shared_ptr<ApplicationLifetime> lifetime_ = std::make_shared<ApplicationLifetime>();
    Host host_;
};

TEST_F(BackgroundWorkerStartTest, EachStartUpEndsBeforeTheNextWorkerStartsAndBodiesDoNotHoldTheStart) {
    auto first = std::make_shared<StagedWorker>("First", journal_);
    auto second = std::make_shared<StagedWorker>("Second", journal_);
    host_.AddHostedService(first);
    host_.AddHostedService(std::make_shared<RecordingService>("Plain", journal_));
    host_.AddHostedService(second);

    host_.StartAsync(CancellationToken::None());  // returns while both bodies still wait

    EXPECT_EQ(StartEntries(), (std::vector<std::string>{"start-up First", "start Plain", "start-up Second"}));
    EXPECT_EQ(first->StartUpThread(), std::this_thread::get_id());
    EXPECT_EQ(second->StartUpThread(), std::this_thread::get_id());
    EXPECT_TRUE(first->IsRunning());
    EXPECT_TRUE(second->IsRunning());
    lifetime_->StopApplication();
    host_.StopAsync(CancellationToken::None());
    EXPECT_FALSE(first->IsRunning());
    EXPECT_FALSE(second->IsRunning());
}

TEST_F(BackgroundWorkerStartTest, StartUpThatThrowsFailsTheStartAndItsBodyNeverRuns) {
    auto broken = std::make_shared<StagedWorker>("Broken", journal_,
                                                 [] { throw std::runtime_error("start-up broke"); });
    host_.AddHostedService(std::make_shared<RecordingService>("Before", journal_));
    host_.AddHostedService(broken);
    host_.AddHostedService(std::make_shared<RecordingService>("Never", journal_));

    EXPECT_THROW(host_.RunAsync(CancellationToken::None()), std::runtime_error);

    EXPECT_EQ(journal_.Entries(),
              (std::vector<std::string>{"start Before", "start-up Broken", "stop Before"}));
    EXPECT_TRUE(lifetime_->ApplicationStopped().IsCancellationRequested());
    EXPECT_FALSE(broken->IsRunning());
    ASSERT_TRUE(broken->ExecuteTask().IsCompleted());
    EXPECT_THROW(broken->ExecuteTask().Wait(CancellationToken::None()), std::runtime_error);
}

}  // namespace
}  // namespace Lumiq::Host
