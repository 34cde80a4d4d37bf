#pragma once

#include <memory>

#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Operations/ICanonInternalPropertyOperation.hpp"
#include "sdk/Canon/ICanonOperationQueue.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

// The one place where a camera property is read or written by SDK property id (see the interface for
// the rules). Holds the operation queue and a logger, no other state; one instance serves the process,
// from any thread. The SDK is reached only inside the queued steps, which read the camera reference
// when they run.
//
// Reported sizes only warn: an integer property reported larger than 4 bytes is still read and written
// as 4 bytes, a text property of 256 bytes or more is read through a 256-byte buffer and written as at
// most 255 bytes.
class CanonInternalPropertyOperation final : public ICanonInternalPropertyOperation {
  public:
    static constexpr const char* kSourceContext =
        "Lumiqhost.Canon.Operations.Impl.CanonInternalPropertyOperation";

    CanonInternalPropertyOperation(std::shared_ptr<ICanonOperationQueue> queue,
                                   const Lumiq::Log::LoggerFactory& loggerFactory);

    CanonOperationResult<Results::PropertySizeInfo> GetPropertySizeInternalAsync(
        const std::shared_ptr<State::CameraListItem>& camera, std::uint32_t propertyId,
        const std::string& name, const Lumiq::Coord::CancellationToken& token) override;

    CanonOperationResult<EDSDKLib::EdsPropertyDesc> GetPropertyDescInternalAsync(
        const std::shared_ptr<State::CameraListItem>& camera, std::uint32_t propertyId,
        const std::string& name, const Lumiq::Coord::CancellationToken& token) override;

    CanonOperationResult<LumiqServerApi::Common::PropertyValue> GetPropertyDataInternalAsync(
        const std::shared_ptr<State::CameraListItem>& camera, std::uint32_t propertyId,
        const std::string& name, const Lumiq::Coord::CancellationToken& token) override;

    CanonOperationResult<> SetPropertyDataInternalAsync(
        const std::shared_ptr<State::CameraListItem>& camera, std::uint32_t propertyId,
        const std::string& name, const LumiqServerApi::Abstraction::IPropertyValue& value,
        const Lumiq::Coord::CancellationToken& token) override;

  private:
    const std::shared_ptr<ICanonOperationQueue> queue_;
    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Canon::Operations::Impl
