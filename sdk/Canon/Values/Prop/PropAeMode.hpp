#pragma once

#include "sdk/Canon/Values/Prop/PropertyValueLabels.hpp"

namespace Lumiqhost::Canon::Values::Prop {

// Labels of the AeMode property's value codes (63 rows); built on first use, then read-only.
class PropAeMode {
  public:
    static const PropertyValueLabels& Values();
};

}  // namespace Lumiqhost::Canon::Values::Prop
