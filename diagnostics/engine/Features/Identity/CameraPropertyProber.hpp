#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/coord/CancellationToken.hpp"
#include "camera/Canon/Operations/ICanonInternalPropertyOperation.hpp"
#include "diagnostics/contract/results/identity/CameraCapabilityEnumValue.hpp"
#include "diagnostics/contract/results/identity/CameraCapabilityPropertySnapshot.hpp"
#include "diagnostics/engine/Features/Identity/BaselineProperties.hpp"

namespace Lumiqhost::Canon::State {
class CameraListItem;
}

namespace Lumiqhost::Diagnostics::Features::Identity {

// Asks the camera what it can do with one property: the data size read and the descriptor read (allowed
// values and access mode), each classified into a read state ("ok", "unsupported", "busy", "error"),
// combined into a support level ("full", "partial", "unsupported") and a reason code. Only reads; never
// changes a camera setting.
//
// One shared instance over the camera layer's internal property access; stateless, any thread. A failed
// read is data in the snapshot, never an exception (the camera layer logs it); a cancelled token ends the
// wait with Lumiq::Coord::OperationCanceledException.
class CameraPropertyProber {
  public:
    explicit CameraPropertyProber(
        std::shared_ptr<Canon::Operations::ICanonInternalPropertyOperation> internalPropertyOperation);

    // Size read, then descriptor read (always both, one after the other).
    Contracts::Results::Identity::CameraCapabilityPropertySnapshot ProbePropertyAsync(
        const std::shared_ptr<Canon::State::CameraListItem>& camera, const PropertySpec& spec,
        const Lumiq::Coord::CancellationToken& token) const;

    static std::string ClassifyReadState(std::uint32_t edsError);
    // prefix + "_" + state, then, with a code, "_" + the code's SDK name in lower case without "eds_err_"
    // and with blanks as "_" (0x7 gives "not_supported", an unmapped code "unknownerror_(0x0000abcd)").
    static std::string BuildReasonCode(std::string_view prefix, std::string_view state,
                                       std::optional<std::uint32_t> edsError);
    // The values that the SDK layer's label table of the property names, in order, with their labels;
    // empty for a property without a table.
    static std::vector<Contracts::Results::Identity::CameraCapabilityEnumValue> BuildDescriptorValueLabels(
        std::uint32_t propertyId, const std::vector<std::int32_t>& values);

  private:
    const std::shared_ptr<Canon::Operations::ICanonInternalPropertyOperation> internalPropertyOperation_;
};

}  // namespace Lumiqhost::Diagnostics::Features::Identity
