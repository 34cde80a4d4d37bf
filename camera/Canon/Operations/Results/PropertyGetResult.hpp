#pragma once

#include <optional>
#include <utility>

#include "protocol/common/PropertyValue.hpp"
#include "sdk/Canon/CanonOperationResult.hpp"

namespace Lumiqhost::Canon::Operations::Results {

// The outcome of a property read: verdict, trace and SDK code of the read, and the value read. A failed
// read carries no value. Immutable; any thread.
//
// Throws std::logic_error "Result data is null on success message." for a successful read without a
// value.
class PropertyGetResult : public CanonOperationResult<LumiqServerApi::Common::PropertyValue> {
  public:
    PropertyGetResult(const CanonOperationResult<>& read,
                      std::optional<LumiqServerApi::Common::PropertyValue> value)
        : CanonOperationResult<LumiqServerApi::Common::PropertyValue>(read.IsSuccess(), read.Message(),
                                                                      read.EdsError(), std::move(value)) {}
};

}  // namespace Lumiqhost::Canon::Operations::Results
