#pragma once

#include "sdk/Canon/Values/Prop/PropertyValueLabels.hpp"

namespace Lumiqhost::Canon::Values::Prop {

// Labels of the DriveMode property's value codes (14 rows); built on first use, then read-only.
class PropDriveMode {
  public:
    static const PropertyValueLabels& Values();
};

}  // namespace Lumiqhost::Canon::Values::Prop
