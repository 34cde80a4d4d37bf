#pragma once

#include "sdk/Canon/Values/Prop/PropertyValueLabels.hpp"

namespace Lumiqhost::Canon::Values::Prop {

// Labels of the IsoSpeed property's value codes (40 rows); built on first use, then read-only.
class PropIsoSpeed {
  public:
    static const PropertyValueLabels& Values();
};

}  // namespace Lumiqhost::Canon::Values::Prop
