/*
 * Runs the interactive console in a test without a terminal: text written into a pipe is read by
 * the service, turned into commands and handed to a capturing executor in place of the real
 * pipeline. A test can set the executor's answers, start the console, type, close the input and
 * wait for the end, then compare the requests and log lines. The console's thread and the test
 * share the pipe and the executor. The destructor stops the console before it closes the pipe's
 * read end.
 */
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "base/coord/CancellationToken.hpp"
#include "base/coord/CancellationTokenSource.hpp"
#include "camera/Canon/State/CameraList.hpp"
#include "camera/Canon/State/CanonStateStore.hpp"
#include "camera/testing/FakeCameraServices.hpp"
#include "protocol/json/LumiqJsonContext.hpp"
#include "sdk/Canon/EdsdkRunState.hpp"
#include "server/Infrastructure/Command/ICommandExecutor.hpp"
#include "server/InterActive/DependencyInjection/InterActiveCommandInfrastructureExtensions.hpp"
#include "server/InterActive/InterActiveConsoleService.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::InterActive {

// Stands in for the command pipeline: keeps each request as the socket codec writes it and answers with
// `respond` (null when unset). Called on the console's thread, read by the test afterwards.
class CapturingCommandExecutor final : public Infrastructure::Command::ICommandExecutor {
  public:
    using Respond =
        std::function<std::shared_ptr<const LumiqServerApi::Abstraction::Response::ICommandResponse>(
            const LumiqServerApi::Abstraction::IMessage&, const Lumiq::Coord::CancellationToken&)>;

    std::shared_ptr<const LumiqServerApi::Abstraction::Response::ICommandResponse> ExecuteAsync(
        const LumiqServerApi::Abstraction::IMessage& request,
        const Lumiq::Coord::CancellationToken& token) override {
        {
            // The lock covers just the list and is released before `respond` runs, so an answer
            // that blocks does not keep the test from calling Requests().
            std::lock_guard lock(mutex_);
            requests_.push_back(LumiqServerApi::Json::LumiqJsonContext::Default().WriteMessage(request));
        }
        return respond ? respond(request, token) : nullptr;
    }

    std::vector<std::string> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    // Read on the console's thread without the lock, so set it before Start().
    Respond respond;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

// The console over a pipe, the 25 commands with a fixed identity ("InterActive_1700000000000"), a camera
// list of three cameras (unless `withCameras` is false) and the capturing executor. The console's own log
// lines are kept apart from the camera model's.
class InterActiveConsoleHarness {
  public:
    explicit InterActiveConsoleHarness(bool withCameras = true) {
        // Must come before the service is made, which is given the read end, `fds_[0]`; Type()
        // writes to `fds_[1]`.
        if (::pipe(fds_) != 0) {
            throw std::runtime_error("pipe");
        }
        model_.clock = [] { return std::int64_t{1'700'000'000'000}; };
        if (withCameras) {
            list_ =
                std::make_shared<Canon::State::CameraList>(Canon::Testing::FakeRef(0x100), model_.services);
            for (int i = 0; i < 3; ++i) {
                list_->AddCamera(Canon::Testing::FakeRef(0x200 + list_->Count()));
            }
            store_->SetCameraList(list_);
        }
        auto storage = std::make_shared<InterActiveCommandStorage>(1'700'000'000'000);
        executor_ = std::make_shared<InterActiveCommandExecutor>(
            DependencyInjection::InterActiveCommandInfrastructureExtensions::AddGeneratedInterActiveCommands(
                storage, store_, log_.Factory()),
            commands_, log_.Logger(InterActiveCommandExecutor::kSourceContext));
        // The parts come from a lambda that captures `this`, so `executor_` must be set by the
        // time it is called, and the harness must stay in place while the console runs.
        service_ = std::make_shared<InterActiveConsoleService>(
            [this] {
                return InterActiveConsoleService::Parts{
                    executor_, std::make_shared<const Utils::CancellableConsoleReader>()};
            },
            fds_[0], log_.Factory());
    }
    ~InterActiveConsoleHarness() {
        // End of input lets a waiting read finish, and the stop is bounded so that a stuck console
        // cannot hold up the test run forever. The read end is closed last because the console may
        // use it until then.
        CloseInput();
        service_->StopAsync(
            Lumiq::Coord::CancellationTokenSource::CreateBounded(Lumiq::Testing::kWaitBound).Token());
        ::close(fds_[0]);
    }
    // A copy would close the same descriptors twice, and the service's lambda would still point to
    // the first object.
    InterActiveConsoleHarness(const InterActiveConsoleHarness&) = delete;
    InterActiveConsoleHarness& operator=(const InterActiveConsoleHarness&) = delete;

    void Start() { service_->StartAsync(Lumiq::Coord::CancellationToken::None()); }
    void Type(std::string_view text) {
        // The text goes in as it is, so a line needs its own newline. A short write counts as a
        // failure and is not continued; a text larger than the free space in the pipe blocks until
        // the console reads.
        if (::write(fds_[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            throw std::runtime_error("write to the console pipe");
        }
    }
    void CloseInput() {
        // Lets the method be called twice: the destructor calls it again after RunToEnd(), when
        // the old descriptor number could already belong to something else.
        if (fds_[1] >= 0) {
            ::close(fds_[1]);
            fds_[1] = -1;
        }
    }
    // Types `text`, closes the input and waits for the console to end; false when it did not.
    bool RunToEnd(std::string_view text) {
        // Starting first lets the console drain a long text while it is still being typed. Closing
        // the input before the wait gives the console the end of input it finishes on.
        Start();
        Type(text);
        CloseInput();
        return WaitForEnd();
    }
    bool WaitForEnd() {
        return Lumiq::Testing::WaitUntil([&] { return service_->ExecuteTask().IsCompleted(); });
    }
    void Stop() {
        service_->StopAsync(
            Lumiq::Coord::CancellationTokenSource::CreateBounded(Lumiq::Testing::kWaitBound).Token());
    }

    // The console's log lines at Information and above, each as "[INF] message" ("+ex" with an exception),
    // without the start line.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const Lumiq::Testing::CapturedLine& line : log_.Lines()) {
            // The start line is matched by its full text, so a change to that message would make
            // it appear in the result.
            if (line.level < Lumiq::Log::LogLevel::Information ||
                line.message == "Starting Interactive Console...") {
                continue;
            }
            lines.push_back("[" + std::string(Lumiq::Log::ToShortName(line.level)) + "] " + line.message +
                            (line.hasException ? " +ex" : ""));
        }
        return lines;
    }
    std::size_t CountOf(std::string_view message) const { return log_.CountOf(message); }

    // 0 stands for a harness without cameras, where there is no list to ask.
    std::int64_t ServiceId() const { return list_ ? list_->ServiceId() : 0; }
    const std::shared_ptr<CapturingCommandExecutor>& Commands() const { return commands_; }
    const std::shared_ptr<InterActiveConsoleService>& Service() const { return service_; }

  private:
    Canon::Testing::FakeCameraModel model_;
    std::shared_ptr<Canon::State::CanonStateStore> store_ = std::make_shared<Canon::State::CanonStateStore>(
        model_.log.Factory(), std::make_shared<Canon::EdsdkRunState>());
    std::shared_ptr<Canon::State::CameraList> list_;
    Lumiq::Testing::CapturedLog log_;
    std::shared_ptr<CapturingCommandExecutor> commands_ = std::make_shared<CapturingCommandExecutor>();
    std::shared_ptr<InterActiveCommandExecutor> executor_;
    std::shared_ptr<InterActiveConsoleService> service_;
    int fds_[2] = {-1, -1};
};

}  // namespace Lumiqhost::InterActive
