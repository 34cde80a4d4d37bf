#pragma once

#include "sdk/Canon/Values/Prop/PropertyValueLabels.hpp"

namespace Lumiqhost::Canon::Values::Prop {

// Labels of the MeteringMode property's value codes (5 rows); built on first use, then read-only.
class PropMeteringMode {
  public:
    static const PropertyValueLabels& Values();
};

}  // namespace Lumiqhost::Canon::Values::Prop
