#pragma once

#include <memory>

#include "base/coord/CancellationToken.hpp"
#include "camera/Canon/Operations/Results/PropertyDescResult.hpp"
#include "camera/Canon/Operations/Results/PropertyGetResult.hpp"
#include "protocol/abstraction/IPropertyValue.hpp"
#include "protocol/abstraction/PropertyIdType.hpp"
#include "sdk/Canon/CanonOperationResult.hpp"

namespace Lumiqhost::Canon::State {
class CameraListItem;
}

namespace Lumiqhost::Canon::Operations {

// Camera properties by wire property id: reads, descriptions and writes through the internal property
// access, with the labels of the SDK value codes added. Any thread, concurrently; no state of its own.
// SDK failures come back as failed results with the internal access's trace and code; a cancelled token
// ends the wait with OperationCanceledException.
class ICanonPropertyOperation {
  public:
    virtual ~ICanonPropertyOperation() = default;

    // Throws ArgumentOutOfRangeException (parameter "property") "Unsupported property for
    // GetPropertyDescAsync: (" + Name + ", " + JsonName + ")" for a property outside the settable ones,
    // before any SDK work.
    virtual Results::PropertyDescResult GetPropertyDescAsync(
        const std::shared_ptr<State::CameraListItem>& camera,
        const LumiqServerApi::Abstraction::PropertyIdType& propertyId,
        const Lumiq::Coord::CancellationToken& token) = 0;

    virtual Results::PropertyGetResult GetPropertyAsync(
        const std::shared_ptr<State::CameraListItem>& camera,
        const LumiqServerApi::Abstraction::PropertyIdType& propertyId,
        const Lumiq::Coord::CancellationToken& token) = 0;

    // The value carries the SDK value code in ValueInt (integer properties) or the text in ValueStr, each
    // with its flag set; no label is translated back.
    virtual CanonOperationResult<> SetPropertyAsync(
        const std::shared_ptr<State::CameraListItem>& camera,
        const LumiqServerApi::Abstraction::PropertyIdType& propertyId,
        const LumiqServerApi::Abstraction::IPropertyValue& value,
        const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Canon::Operations
