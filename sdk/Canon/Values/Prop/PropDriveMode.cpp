#include "sdk/Canon/Values/Prop/PropDriveMode.hpp"

// Rows written out once from the SDK tables; keep them as they stand.

namespace Lumiqhost::Canon::Values::Prop {

const PropertyValueLabels& PropDriveMode::Values() {
    static const PropertyValueLabels table{
        {0x0U, "Single shooting"},
        {0x1U, "Continuous Shooting"},
        {0x2U, "Video"},
        {0x4U, "High speed continuous"},
        {0x5U, "Low speed continuous"},
        {0x6U, "Single Silent shooting"},
        {0x7U, "Self-timer:Continuous"},
        {0x10U, "Self-timer:10 sec"},
        {0x11U, "Self-timer:2 sec"},
        {0x12U, "14fps super high speed"},
        {0x13U, "Silent single shooting"},
        {0x14U, "Silent contin shooting"},
        {0x15U, "Silent HS continuous"},
        {0x16U, "Silent LS continuous"},
    };
    return table;
}

}  // namespace Lumiqhost::Canon::Values::Prop
