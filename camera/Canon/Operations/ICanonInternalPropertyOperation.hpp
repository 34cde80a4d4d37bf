#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/coord/CancellationToken.hpp"
#include "camera/Canon/Operations/Results/PropertySizeInfo.hpp"
#include "protocol/abstraction/IPropertyValue.hpp"
#include "protocol/common/PropertyValue.hpp"
#include "sdk/Canon/CanonOperationResult.hpp"
#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Canon::State {
class CameraListItem;
}

namespace Lumiqhost::Canon::Operations {

// Reads and writes one camera property by SDK property id, in the form its data type calls for: 32-bit
// integers (Int32, UInt32) and texts (String); every other data type is refused with
// EDS_ERR_NOT_SUPPORTED (7) before any data is read or written. Each SDK step is one queued operation on
// the executor thread, named after the method; a read or write makes two (the size and type first, then
// the data), and other operations may run between them.
//
// Any thread may call. `name` appears only in traces and log lines. SDK failures and refused values are
// results (a refused value: EDS_ERR_INVALID_PARAMETER, 0x60, nothing written), never exceptions; a
// cancelled token ends the wait with OperationCanceledException. No call retries.
class ICanonInternalPropertyOperation {
  public:
    virtual ~ICanonInternalPropertyOperation() = default;

    virtual CanonOperationResult<Results::PropertySizeInfo> GetPropertySizeInternalAsync(
        const std::shared_ptr<State::CameraListItem>& camera, std::uint32_t propertyId,
        const std::string& name, const Lumiq::Coord::CancellationToken& token) = 0;

    virtual CanonOperationResult<EDSDKLib::EdsPropertyDesc> GetPropertyDescInternalAsync(
        const std::shared_ptr<State::CameraListItem>& camera, std::uint32_t propertyId,
        const std::string& name, const Lumiq::Coord::CancellationToken& token) = 0;

    // An integer comes back in ValueInt as its 32 bits read unsigned; a text in ValueStr, trimmed of
    // white space at both ends.
    virtual CanonOperationResult<LumiqServerApi::Common::PropertyValue> GetPropertyDataInternalAsync(
        const std::shared_ptr<State::CameraListItem>& camera, std::uint32_t propertyId,
        const std::string& name, const Lumiq::Coord::CancellationToken& token) = 0;

    // An integer is written as the low 32 bits of ValueInt (range-checked for the property's type); a
    // text as ASCII ("?" for every other character), at most 255 bytes, without a terminating zero.
    virtual CanonOperationResult<> SetPropertyDataInternalAsync(
        const std::shared_ptr<State::CameraListItem>& camera, std::uint32_t propertyId,
        const std::string& name, const LumiqServerApi::Abstraction::IPropertyValue& value,
        const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Canon::Operations
