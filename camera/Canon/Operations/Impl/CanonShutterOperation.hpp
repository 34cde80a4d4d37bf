#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/coord/ThreadStarter.hpp"
#include "base/host/IHostApplicationLifetime.hpp"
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
// button is always released, also when the caller's token fires meanwhile: the release is then queued
// behind the press, bound only to the application's stopping token, on a thread of its own, and the
// cancellation is rethrown at once (a failure of that release is logged). A release that finds the
// button already released by a session close (the session is no longer open) makes no SDK call. The
// one case without a release is a camera that refused both press variants, which shoots with the
// take-picture command instead.
class CanonShutterOperation final : public ICanonShutterOperation {
  public:
    static constexpr std::string_view kSourceContext =
        "Lumiqhost.Canon.Operations.Impl.CanonShutterOperation";

    // `releaseThreadStarter` starts the thread of a release after a cancelled press (empty: std::thread).
    CanonShutterOperation(std::shared_ptr<ICanonOperationQueue> queue,
                          std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime,
                          const Lumiq::Log::LoggerFactory& loggers,
                          Lumiq::Coord::ThreadStarter releaseThreadStarter = {});

    CanonOperationResult<bool> PressShutterWithCheckAsync(
        const std::shared_ptr<State::CameraListItem>& camera,
        const Lumiq::Coord::CancellationToken& token) override;
    CanonOperationResult<> PressShutterAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                             EDSDKLib::EdsShutterButton state,
                                             const Lumiq::Coord::CancellationToken& token) override;

  private:
    CanonOperationResult<> TakePictureAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                            const Lumiq::Coord::CancellationToken& token);
    // The release that ends a press: the release command, or nothing when a session close already
    // released the button.
    static CanonOperationResult<> ReleaseAsync(const std::shared_ptr<ICanonOperationQueue>& queue,
                                               const std::shared_ptr<State::CameraListItem>& camera,
                                               const Lumiq::Log::Logger& logger,
                                               const Lumiq::Coord::CancellationToken& token);
    // The release after a cancelled caller, queued without waiting for it.
    void QueueReleaseAfterCancellation(const std::shared_ptr<State::CameraListItem>& camera) noexcept;

    const std::shared_ptr<ICanonOperationQueue> queue_;
    const std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime_;
    const Lumiq::Log::Logger logger_;
    const Lumiq::Coord::ThreadStarter releaseThreadStarter_;
};

}  // namespace Lumiqhost::Canon::Operations::Impl
