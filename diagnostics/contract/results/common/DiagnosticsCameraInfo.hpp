#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "base/json/JsonSchema.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::Common {

// One camera as results show it: its index in the camera list, model and port
// (the empty text when the camera SDK gave none).
class DiagnosticsCameraInfo final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::int32_t Index{};
        std::string Model{};
        std::string Port{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    DiagnosticsCameraInfo() = default;
    DiagnosticsCameraInfo(std::int32_t index, std::string model, std::string port);
    explicit DiagnosticsCameraInfo(Fields fields) : fields_(std::move(fields)) {}

    std::int32_t Index() const { return fields_.Index; }
    const std::string& Model() const { return fields_.Model; }
    const std::string& Port() const { return fields_.Port; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const DiagnosticsCameraInfo& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Common
