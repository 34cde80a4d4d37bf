#pragma once

#include <memory>

#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Operations/ICanonPowerZoomOperation.hpp"
#include "sdk/Canon/ICanonOperationQueue.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

// The power-zoom drive (see the interface): one queued EdsSendCommand(DrivePowerZoom) under the name
// "PowerZoomDriveAsync". Holds the operation queue and a logger, no other state; any thread.
class CanonPowerZoomOperation final : public ICanonPowerZoomOperation {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Canon.Operations.Impl.CanonPowerZoomOperation";

    CanonPowerZoomOperation(std::shared_ptr<ICanonOperationQueue> queue,
                            const Lumiq::Log::LoggerFactory& loggerFactory);

    CanonOperationResult<> PowerZoomDriveAsync(
        const std::shared_ptr<State::CameraListItem>& camera,
        LumiqServerApi::Abstraction::Enum::PowerZoomDriveType powerZoomDriveType,
        const Lumiq::Coord::CancellationToken& token) override;

  private:
    const std::shared_ptr<ICanonOperationQueue> queue_;
    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Canon::Operations::Impl
