#pragma once
// A failure to read or bind the configuration. Binding failures are thrown nested
// (std::throw_with_nested) over the conversion failure that caused them.

#include <stdexcept>

namespace Lumiqhost::Configuration {

class ConfigurationException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace Lumiqhost::Configuration
