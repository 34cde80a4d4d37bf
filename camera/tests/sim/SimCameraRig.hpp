#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/log/LogEvent.hpp"
#include "camera/Canon/Operations/ICanonSdkLifecycleOperation.hpp"
#include "camera/Canon/Operations/ICanonSessionOperation.hpp"
#include "camera/Canon/State/CameraList.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraModelServices.hpp"
#include "sdk/EDSDKLib/EDSDK.hpp"
#include "sdk/EDSDKLib/NativeLibrary.hpp"
#include "sdk/tests/SdkTestSupport.hpp"
#include "simulator/EdsSimControl.h"
#include "testing/TempDirectory.hpp"

namespace Lumiqhost::Canon::Tests {

using Lumiqhost::Tests::LoggedLine;

// The simulator's control exports, from the library the process binding opened.
struct SimControl {
    decltype(&::EdsSimLoadScenario) LoadScenario = nullptr;
    decltype(&::EdsSimControl) Control = nullptr;
    decltype(&::EdsSimViolationCount) ViolationCount = nullptr;
    decltype(&::EdsSimLastViolation) LastViolation = nullptr;
    decltype(&::EdsSimLiveObjectCount) LiveObjectCount = nullptr;

    static const SimControl& Get() {
        static const SimControl control = [] {
            void* handle = EDSDKLib::NativeLibrary::Open(EDSDKLib::EdsdkBinding::Process().LibraryPath());
            SimControl c;
            c.LoadScenario = reinterpret_cast<decltype(c.LoadScenario)>(
                EDSDKLib::NativeLibrary::TrySymbol(handle, "EdsSimLoadScenario"));
            c.Control = reinterpret_cast<decltype(c.Control)>(
                EDSDKLib::NativeLibrary::TrySymbol(handle, "EdsSimControl"));
            c.ViolationCount = reinterpret_cast<decltype(c.ViolationCount)>(
                EDSDKLib::NativeLibrary::TrySymbol(handle, "EdsSimViolationCount"));
            c.LastViolation = reinterpret_cast<decltype(c.LastViolation)>(
                EDSDKLib::NativeLibrary::TrySymbol(handle, "EdsSimLastViolation"));
            c.LiveObjectCount = reinterpret_cast<decltype(c.LiveObjectCount)>(
                EDSDKLib::NativeLibrary::TrySymbol(handle, "EdsSimLiveObjectCount"));
            return c;
        }();
        return control;
    }
};

// Releases through the queue, as the lifecycle operation does.
class RigLifecycle final : public Operations::ICanonSdkLifecycleOperation {
  public:
    explicit RigLifecycle(std::shared_ptr<ICanonOperationQueue> queue) : queue_(std::move(queue)) {}
    CanonOperationResult<> EdsInitializeSdkAsync(const Lumiq::Coord::CancellationToken& token) override {
        return queue_->ExecuteOperationAsync(
            [](CanonOperationContext<>& c) {
                return (c.EdsError = EDSDKLib::EDSDK::EdsInitializeSDK()) == 0;
            },
            token, "EdsInitializeSdkAsync");
    }
    CanonOperationResult<> EdsTerminateSdkAsync(const Lumiq::Coord::CancellationToken& token) override {
        return queue_->ExecuteOperationAsync(
            [](CanonOperationContext<>& c) { return (c.EdsError = EDSDKLib::EDSDK::EdsTerminateSDK()) == 0; },
            token, "EdsTerminateSdkAsync");
    }
    CanonOperationResult<std::uint32_t> ReleaseResourceAsync(EDSDKLib::EdsRef reference, std::string_view,
                                                             const Lumiq::Coord::CancellationToken& token,
                                                             bool) override {
        return queue_->ExecuteOperationAsync<std::uint32_t>(
            [reference](CanonOperationContext<std::uint32_t>& c) {
                c.Data = EDSDKLib::EDSDK::EdsRelease(reference);
                return true;
            },
            token, "ReleaseResourceAsync");
    }
    CanonOperationResult<std::uint32_t> DiscardObjectEventRefAsync(
        EDSDKLib::EdsRef reference, std::uint32_t, const Lumiq::Coord::CancellationToken& token) override {
        return ReleaseResourceAsync(reference, "", token, false);
    }

  private:
    std::shared_ptr<ICanonOperationQueue> queue_;
};

class RigSession final : public Operations::ICanonSessionOperation {
  public:
    explicit RigSession(std::shared_ptr<ICanonOperationQueue> queue) : queue_(std::move(queue)) {}
    CanonOperationResult<> CloseCameraAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                            const Lumiq::Coord::CancellationToken& token) override {
        auto result = queue_->ExecuteOperationAsync(
            [camera](CanonOperationContext<>& c) {
                return (c.EdsError = EDSDKLib::EDSDK::EdsCloseSession(camera->CameraReference())) == 0;
            },
            token, "CloseCameraAsync");
        camera->SetCameraState(State::CameraListItem::CameraStateType::Closed);
        return result;
    }
    void OpenAndImmediatelyCloseCameraAsync(const std::shared_ptr<State::CameraListItem>&,
                                            const Lumiq::Coord::CancellationToken&) override {}
    CanonOperationResult<> ExtendCameraShutDownTimerAsync(const std::shared_ptr<State::CameraListItem>&,
                                                          const Lumiq::Coord::CancellationToken&) override {
        return CanonOperationResult<>(true, "", 0);
    }

  private:
    std::shared_ptr<ICanonOperationQueue> queue_;
};

// One simulated world: the scenario loaded, the SDK started on the executor thread, every camera found
// and opened (body id set from the scenario order). Stop gives everything back and terminates the SDK.
class SimCameraRig {
  public:
    SimCameraRig() {
        lifecycle = std::make_shared<RigLifecycle>(harness.queue);
        services = State::CameraModelServices::Create(lifecycle, std::make_shared<RigSession>(harness.queue),
                                                      *harness.loggerFactory);
    }
    ~SimCameraRig() { Stop(); }

    void Start(const std::string& scenario, const std::vector<std::string>& bodyIds) {
        callLogPath_ = (temp_.Path() / "calls.jsonl").string();
        ::setenv("EDSDK_SIM_LOG", callLogPath_.c_str(), 1);
        ASSERT_EQ(SimControl::Get().LoadScenario(scenario.c_str()), 0u);
        violationsAtStart_ = SimControl::Get().ViolationCount();
        harness.StartExecutor();
        ASSERT_TRUE(lifecycle->EdsInitializeSdkAsync(Token()).IsSuccess());
        started_ = true;
        EDSDKLib::EdsRef listRef = nullptr;
        std::vector<EDSDKLib::EdsRef> cameras;
        ASSERT_TRUE(Run([&](CanonOperationContext<>&) {
                        EDSDKLib::EDSDK::EdsGetCameraList(listRef);
                        std::int32_t count = 0;
                        EDSDKLib::EDSDK::EdsGetChildCount(listRef, count);
                        for (std::int32_t i = 0; i < count; ++i) {
                            EDSDKLib::EdsRef camera = nullptr;
                            EDSDKLib::EDSDK::EdsGetChildAtIndex(listRef, i, camera);
                            EDSDKLib::EDSDK::EdsOpenSession(camera);
                            cameras.push_back(camera);
                        }
                        return true;
                    }).IsSuccess());
        list = std::make_shared<State::CameraList>(listRef, services);
        for (std::size_t i = 0; i < cameras.size(); ++i) {
            auto item = list->AddCamera(cameras[i]);
            item->SetCameraBodyIdentification(i < bodyIds.size() ? bodyIds[i] : "");
            item->SetCameraState(State::CameraListItem::CameraStateType::Opened);
        }
    }

    void Stop() {
        if (!started_) {
            return;
        }
        started_ = false;
        if (list) {
            list->ClearAsync(Token());
        }
        EXPECT_EQ(SimControl::Get().LiveObjectCount(), 0);
        EXPECT_TRUE(lifecycle->EdsTerminateSdkAsync(Token()).IsSuccess());
        EXPECT_EQ(SimControl::Get().ViolationCount(), violationsAtStart_) << LastViolation();
        harness.StopExecutor();
    }

    CanonOperationResult<> Run(std::function<bool(CanonOperationContext<>&)> function) {
        return harness.queue->ExecuteOperationAsync(std::move(function), Token(), "Test");
    }

    std::shared_ptr<State::CameraListItem> Camera(std::size_t index = 0) const { return (*list)[index]; }

    static Lumiq::Coord::CancellationToken Token() { return Lumiq::Coord::CancellationToken::None(); }

    std::string LastViolation() const {
        char buffer[512] = {};
        SimControl::Get().LastViolation(buffer, sizeof(buffer));
        return buffer;
    }

    // Call-log lines of one entry point, in order.
    std::vector<std::string> Calls(std::string_view fn) const {
        std::vector<std::string> lines;
        std::ifstream in(callLogPath_);
        const std::string needle = "\"fn\":\"" + std::string(fn) + "\"";
        for (std::string line; std::getline(in, line);) {
            if (line.find(needle) != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    std::vector<std::string> Messages(std::string_view sourceContext, Lumiq::Log::LogLevel level) const {
        std::vector<std::string> messages;
        for (const LoggedLine& line : harness.Lines()) {
            if (line.sourceContext == sourceContext && line.level == level) {
                messages.push_back(line.message);
            }
        }
        return messages;
    }

    Lumiqhost::Tests::QueueHarness harness;
    std::shared_ptr<RigLifecycle> lifecycle;
    std::shared_ptr<const State::CameraModelServices> services;
    std::shared_ptr<State::CameraList> list;

  private:
    Lumiq::Testing::TempDirectory temp_;
    std::string callLogPath_;
    bool started_ = false;
    std::uint32_t violationsAtStart_ = 0;
};

}  // namespace Lumiqhost::Canon::Tests
