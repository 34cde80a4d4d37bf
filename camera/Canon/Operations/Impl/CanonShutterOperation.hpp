#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Operations/ICanonShutterOperation.hpp"
#include "sdk/Canon/ICanonOperationQueue.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

// Shutter presses over the operation queue (see ICanonShutterOperation). Each SDK command is one queued
// function on the executor thread; other camera operations may run between the press and the release.
// One shared instance, stateless apart from its services; any thread.
//
// There is no retry on a busy camera: a busy press is released and reported. Once a press was queued the
// button is always released, also when the caller's token fires meanwhile: the release then runs with a
// fresh token bounded to 5 s before the cancellation is rethrown. The one case without a release is a
// camera that refused both press variants, which shoots with the take-picture command instead.
class CanonShutterOperation final : public ICanonShutterOperation {
  public:
    static constexpr std::string_view kSourceContext =
        "Lumiqhost.Canon.Operations.Impl.CanonShutterOperation";

    CanonShutterOperation(std::shared_ptr<ICanonOperationQueue> queue,
                          const Lumiq::Log::LoggerFactory& loggers);

    CanonOperationResult<> PressShutterWithCheckAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                                      const Lumiq::Coord::CancellationToken& token) override;
    CanonOperationResult<> PressShutterAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                             EDSDKLib::EdsShutterButton state,
                                             const Lumiq::Coord::CancellationToken& token) override;

    // The member name of `state` ("CameraCommand_ShutterButton_OFF"), or its number for another value.
    static std::string ShutterButtonName(EDSDKLib::EdsShutterButton state);

  private:
    CanonOperationResult<> TakePictureAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                            const Lumiq::Coord::CancellationToken& token);
    // The release after a cancelled caller: a fresh bounded token; a failure is logged, never thrown.
    void ReleaseAfterCancellation(const std::shared_ptr<State::CameraListItem>& camera) noexcept;

    const std::shared_ptr<ICanonOperationQueue> queue_;
    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Canon::Operations::Impl
