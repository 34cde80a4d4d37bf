#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace Lumiqhost::Canon {

// An argument outside the values a call accepts: what() is the message alone; the argument's name
// and its value are kept apart for the caller.
class ArgumentOutOfRangeException : public std::out_of_range {
  public:
    ArgumentOutOfRangeException(std::string paramName, std::int64_t actualValue, const std::string& message)
        : std::out_of_range(message), paramName_(std::move(paramName)), actualValue_(actualValue) {}

    const std::string& ParamName() const noexcept { return paramName_; }
    std::int64_t ActualValue() const noexcept { return actualValue_; }

  private:
    std::string paramName_;
    std::int64_t actualValue_;
};

}  // namespace Lumiqhost::Canon
