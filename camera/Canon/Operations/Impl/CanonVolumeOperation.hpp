#pragma once

#include <memory>

#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Operations/ICanonVolumeOperation.hpp"
#include "camera/Canon/State/CameraModelServices.hpp"
#include "sdk/Canon/ICanonOperationQueue.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

// A camera's volumes (see the interface). The SDK reports capacity and free space in units of 1024
// bytes; `Size` and `FreeSpace` are those figures times 1024, held at 2^64 - 1 where the product would
// not fit. Holds the operation queue, the camera-model services (each new volume record gets them, to
// release its reference later) and a logger; one instance serves the process, from any thread.
//
// Overlapping listings of one camera are safe: each takes the current list by exchange before giving it
// back, and stores its own by exchange, giving back a list it displaces; a listing whose caller stopped
// waiting gives back whatever its step obtained. No volume reference is left behind.
class CanonVolumeOperation final : public ICanonVolumeOperation {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Canon.Operations.Impl.CanonVolumeOperation";

    CanonVolumeOperation(std::shared_ptr<ICanonOperationQueue> queue,
                         std::shared_ptr<const State::CameraModelServices> services,
                         const Lumiq::Log::LoggerFactory& loggerFactory);

    Results::VolumeListResult ListVolumesAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                               const Lumiq::Coord::CancellationToken& token) override;

    CanonOperationResult<> FormatVolumeAsync(const std::shared_ptr<State::CameraVolumeInfo>& volume,
                                             const Lumiq::Coord::CancellationToken& token) override;

  private:
    const std::shared_ptr<ICanonOperationQueue> queue_;
    const std::shared_ptr<const State::CameraModelServices> services_;
    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Canon::Operations::Impl
