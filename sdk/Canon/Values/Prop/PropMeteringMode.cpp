#include "sdk/Canon/Values/Prop/PropMeteringMode.hpp"

// Rows written out once from the SDK tables; keep them as they stand.

namespace Lumiqhost::Canon::Values::Prop {

const PropertyValueLabels& PropMeteringMode::Values() {
    static const PropertyValueLabels table{
        {0x1U, "Spot metering"},
        {0x3U, "Evaluative metering"},
        {0x4U, "Partial metering"},
        {0x5U, "Center-weighted averaging metering"},
        {0xFFFFFFFFU, "Not valid/no settings changes"},
    };
    return table;
}

}  // namespace Lumiqhost::Canon::Values::Prop
