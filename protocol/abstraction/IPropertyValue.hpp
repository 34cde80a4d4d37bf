#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace LumiqServerApi::Abstraction {

// A property value as read from or written to a camera: IsValueIntSet true says
// ValueInt carries the value, IsValueStrSet true says ValueStr does. Any member
// may be absent.
class IPropertyValue {
  public:
    virtual ~IPropertyValue() = default;

    virtual const std::optional<std::int64_t>& ValueInt() const = 0;
    virtual const std::optional<std::string>& ValueStr() const = 0;
    virtual const std::optional<bool>& IsValueIntSet() const = 0;
    virtual const std::optional<bool>& IsValueStrSet() const = 0;

  protected:
    IPropertyValue() = default;
    IPropertyValue(const IPropertyValue&) = default;
    IPropertyValue& operator=(const IPropertyValue&) = default;
};

}  // namespace LumiqServerApi::Abstraction
