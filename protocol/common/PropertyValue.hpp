#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/json/JsonSchema.hpp"
#include "protocol/abstraction/IPropertyValue.hpp"

namespace LumiqServerApi::Common {

// The one implementation of IPropertyValue. A record: value equality over its four
// members, copy-with-changes (With) and a text form (ToString). Immutable once made.
// On the wire the flags use the keys "isValueIntSet" and "isValueStrSet".
class PropertyValue final : public Abstraction::IPropertyValue {
  public:
    struct Fields {
        std::optional<std::int64_t> ValueInt;
        std::optional<std::string> ValueStr;
        std::optional<bool> IsValueIntSet;
        std::optional<bool> IsValueStrSet;

        bool operator==(const Fields&) const = default;
    };

    PropertyValue() = default;
    explicit PropertyValue(Fields fields) : fields_(std::move(fields)) {}

    const std::optional<std::int64_t>& ValueInt() const override { return fields_.ValueInt; }
    const std::optional<std::string>& ValueStr() const override { return fields_.ValueStr; }
    const std::optional<bool>& IsValueIntSet() const override { return fields_.IsValueIntSet; }
    const std::optional<bool>& IsValueStrSet() const override { return fields_.IsValueStrSet; }

    template <class Change>
    PropertyValue With(Change&& change) const {
        Fields fields = fields_;
        std::forward<Change>(change)(fields);
        return PropertyValue(std::move(fields));
    }
    bool operator==(const PropertyValue& other) const { return fields_ == other.fields_; }
    // "PropertyValue { ValueInt = 5, ValueStr = , IsValueIntSet = True, ... }".
    std::string ToString() const { return Lumiq::Json::JsonText(*this); }

    const Fields& AllFields() const { return fields_; }
    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace LumiqServerApi::Common
