#include "sdk/Canon/Values/Prop/PropEvfAfMode.hpp"

// Rows written out once from the SDK tables; keep them as they stand.

namespace Lumiqhost::Canon::Values::Prop {

const PropertyValueLabels& PropEvfAfMode::Values() {
    static const PropertyValueLabels table{
        {0x0U, "Quick Mode"},
        {0x1U, "1-point AF (Live Mode)"},
        {0x2U, "Face+Tracking (Live Face Mode)"},
        {0x3U, "FlexiZone - Multi"},
        {0x4U, "Zone AF"},
        {0x5U, "Expand AF area"},
        {0x6U, "Expand AF area:Around"},
        {0x7U, "Large Zone AF: Horizontal"},
        {0x8U, "Large Zone AF: Vertical"},
        {0x9U, "Tracking AF *1"},
        {0xAU, "Spot AF"},
        {0xBU, "Flexible Zone AF 1"},
        {0xCU, "Flexible Zone AF 2"},
        {0xDU, "Flexible Zone AF 3"},
        {0xEU, "Whole area AF"},
        {0xFU, "No Traking Spot AF"},
        {0x10U, "No Traking 1-point AF"},
        {0x11U, "No Traking Expand AF area"},
        {0x12U, "No Traking Expand AF area: Around"},
    };
    return table;
}

}  // namespace Lumiqhost::Canon::Values::Prop
