#pragma once

#include <optional>
#include <string>
#include <utility>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/json/RawJson.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Requests {

// One diagnostics request, as read from a request line (or built by the REPL).
// `Id` may be absent or empty (the reader then invents one); `Method` is required by
// the reader but may be absent here; `Parameters` stays unparsed: absent and JSON
// null both mean none, any other value is kept for the method to parse.
class DiagnosticsApiRequest final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::optional<std::string> Id{};
        std::optional<std::string> Method{};
        std::optional<Json::RawJson> Parameters{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    DiagnosticsApiRequest() = default;
    DiagnosticsApiRequest(std::optional<std::string> id, std::optional<std::string> method,
                          std::optional<Json::RawJson> parameters);
    explicit DiagnosticsApiRequest(Fields fields) : fields_(std::move(fields)) {}

    const std::optional<std::string>& Id() const { return fields_.Id; }
    const std::optional<std::string>& Method() const { return fields_.Method; }
    const std::optional<Json::RawJson>& Parameters() const { return fields_.Parameters; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const DiagnosticsApiRequest& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Requests
