#pragma once
// Binding of the settings record from the root of the host configuration.

#include "app/lumiqhost/Configuration/HostConfiguration.hpp"
#include "settings/Configuration/LumiqServerConfiguration.hpp"

namespace Lumiqhost::Configuration {

class ConfigurationExtensions {
  public:
    // A fresh record from the fifteen root keys (the last six the hidden-property access codes, decimal
    // unsigned 32-bit numbers), in the record's order; keys compared without regard to case.
    // An absent key keeps its default, and so does an empty value (ScriptPath excepted: any value present,
    // an empty one included, is taken as it stands). Throws ConfigurationException:
    //   "Failed to load LumiqServerConfiguration from configuration." when the configuration holds no key;
    //   "Failed to convert configuration value at '<key>' to type '<type>'." (nested over the cause) at the
    //   first value that does not convert.
    static LumiqServerConfiguration GetLumiqServerConfiguration(const HostConfiguration& configuration);
};

}  // namespace Lumiqhost::Configuration
