#pragma once

#include <optional>
#include <string>
#include <utility>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/json/OrderedMap.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::Capabilities {

// One method in the capabilities list: its name and its parameter schema
// (parameter name to a type text such as "int?", in insertion order), or none
// (written as null).
class CommandDescriptor final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::string Method{};
        std::optional<Json::OrderedMap<std::string>> Parameters{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    CommandDescriptor() = default;
    CommandDescriptor(std::string method, std::optional<Json::OrderedMap<std::string>> parameters);
    explicit CommandDescriptor(Fields fields) : fields_(std::move(fields)) {}

    const std::string& Method() const { return fields_.Method; }
    const std::optional<Json::OrderedMap<std::string>>& Parameters() const { return fields_.Parameters; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const CommandDescriptor& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Capabilities
