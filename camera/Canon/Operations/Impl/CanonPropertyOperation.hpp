#pragma once

#include <memory>

#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Operations/ICanonInternalPropertyOperation.hpp"
#include "camera/Canon/Operations/ICanonPropertyOperation.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

// Camera properties by wire property id (see the interface). The SDK property id is the one of the wire
// id's JSON name; traces and log lines name the property by the wire id's Name. Reads of ImageQuality,
// WhiteBalance, AeMode, IsoSpeed, AfMode, Av and Tv get the label of their value code; descriptions label
// the nine settable properties (PowerZoomSpeed by its numbers, codes without a label as "ERR_UNKNOWN").
// Holds the internal property access and a logger, no other state; any thread, concurrently.
class CanonPropertyOperation final : public ICanonPropertyOperation {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Canon.Operations.Impl.CanonPropertyOperation";

    CanonPropertyOperation(std::shared_ptr<ICanonInternalPropertyOperation> internalPropertyOperation,
                           const Lumiq::Log::LoggerFactory& loggerFactory);

    Results::PropertyDescResult GetPropertyDescAsync(
        const std::shared_ptr<State::CameraListItem>& camera,
        const LumiqServerApi::Abstraction::PropertyIdType& propertyId,
        const Lumiq::Coord::CancellationToken& token) override;

    Results::PropertyGetResult GetPropertyAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                                const LumiqServerApi::Abstraction::PropertyIdType& propertyId,
                                                const Lumiq::Coord::CancellationToken& token) override;

    CanonOperationResult<> SetPropertyAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                            const LumiqServerApi::Abstraction::PropertyIdType& propertyId,
                                            const LumiqServerApi::Abstraction::IPropertyValue& value,
                                            const Lumiq::Coord::CancellationToken& token) override;

  private:
    const std::shared_ptr<ICanonInternalPropertyOperation> internalPropertyOperation_;
    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Canon::Operations::Impl
