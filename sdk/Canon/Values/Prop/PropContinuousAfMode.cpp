#include "sdk/Canon/Values/Prop/PropContinuousAfMode.hpp"

// Rows written out once from the SDK tables; keep them as they stand.

namespace Lumiqhost::Canon::Values::Prop {

const PropertyValueLabels& PropContinuousAfMode::Values() {
    static const PropertyValueLabels table{
        {0x0U, "Disable"},
        {0x1U, "Enable"},
    };
    return table;
}

}  // namespace Lumiqhost::Canon::Values::Prop
