#pragma once

#include "sdk/Canon/Values/Prop/PropertyValueLabels.hpp"

namespace Lumiqhost::Canon::Values::Prop {

// Labels of the Tv property's value codes (79 rows); built on first use, then read-only.
class PropTv {
  public:
    static const PropertyValueLabels& Values();
};

}  // namespace Lumiqhost::Canon::Values::Prop
