#include "sdk/Canon/Values/Prop/PropAfMode.hpp"

// Rows written out once from the SDK tables; keep them as they stand.

namespace Lumiqhost::Canon::Values::Prop {

const PropertyValueLabels& PropAfMode::Values() {
    static const PropertyValueLabels table{
        {0x0U, "One-Shot AF"},  {0x1U, "AI Servo AF"},    {0x2U, "AI Focus AF"},
        {0x3U, "Manual Focus"}, {0xFFFFFFFFU, "unknown"},
    };
    return table;
}

}  // namespace Lumiqhost::Canon::Values::Prop
