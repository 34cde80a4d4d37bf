#pragma once

#include <memory>

#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Operations/ICanonDirectoryOperation.hpp"
#include "sdk/Canon/ICanonOperationQueue.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

// Directory items on the camera (see the interface). Holds the operation queue and a logger, no other
// state; one instance serves the process, from any thread.
class CanonDirectoryOperation final : public ICanonDirectoryOperation {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Canon.Operations.Impl.CanonDirectoryOperation";

    CanonDirectoryOperation(std::shared_ptr<ICanonOperationQueue> queue,
                            const Lumiq::Log::LoggerFactory& loggerFactory);

    CanonOperationResult<Results::DirItemInfo> GetDirectoryItemInfoAsync(
        EDSDKLib::EdsRef itemReference, const std::shared_ptr<State::CameraListItem>& camera,
        const Lumiq::Coord::CancellationToken& token) override;

    CanonOperationResult<> DeleteItemAsync(EDSDKLib::EdsRef itemReference,
                                           const std::shared_ptr<State::CameraListItem>& camera,
                                           const Lumiq::Coord::CancellationToken& token) override;

  private:
    const std::shared_ptr<ICanonOperationQueue> queue_;
    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Canon::Operations::Impl
