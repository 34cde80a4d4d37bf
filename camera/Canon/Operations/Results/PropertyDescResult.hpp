#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sdk/Canon/CanonOperationResult.hpp"

namespace Lumiqhost::Canon::Operations::Results {

// One value a camera allows for a property: the SDK value code and its label.
struct PropertyDescPair {
    std::uint64_t Integralvalue = 0;
    std::string Name;

    bool operator==(const PropertyDescPair&) const = default;
};

// The outcome of a property description read: verdict, trace and SDK code of the read, and the allowed
// values in the camera's order. A failed read carries no list. Immutable; any thread.
//
// Throws std::logic_error "Result data is null on success message." for a successful read without a
// list.
class PropertyDescResult : public CanonOperationResult<std::vector<PropertyDescPair>> {
  public:
    PropertyDescResult(const CanonOperationResult<>& read, std::optional<std::vector<PropertyDescPair>> pairs)
        : CanonOperationResult<std::vector<PropertyDescPair>>(read.IsSuccess(), read.Message(),
                                                              read.EdsError(), std::move(pairs)) {}
};

}  // namespace Lumiqhost::Canon::Operations::Results
