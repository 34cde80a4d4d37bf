#include "sdk/Canon/Values/Prop/PropWhiteBalance.hpp"

// Rows written out once from the SDK tables; keep them as they stand.

namespace Lumiqhost::Canon::Values::Prop {

const PropertyValueLabels& PropWhiteBalance::Values() {
    static const PropertyValueLabels table{
        {0x0U, "Auto: Ambience priority"},
        {0x1U, "Daylight"},
        {0x2U, "Cloudy"},
        {0x3U, "Tungsten light"},
        {0x4U, "White fluorescent light"},
        {0x5U, "Flash"},
        {0x6U, "Custom1"},
        {0x8U, "Shade"},
        {0x9U, "Color temp."},
        {0xAU, "Custom white balance PC-1"},
        {0xBU, "Custom white balance PC-2"},
        {0xCU, "Custom white balance PC-3"},
        {0xFU, "Custom2"},
        {0x10U, "Custom3"},
        {0x11U, "Underwater"},
        {0x12U, "Custom4"},
        {0x13U, "Custom5"},
        {0x14U, "Custom white balance PC-4"},
        {0x15U, "Custom white balance PC-5"},
        {0x17U, "Auto: White priority"},
    };
    return table;
}

}  // namespace Lumiqhost::Canon::Values::Prop
