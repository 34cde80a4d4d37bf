#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/json/JsonSchema.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Requests {

// The parameters object of "select_camera" (read only): the wanted camera by
// index, port or model, each absent when missing or null in the text.
class SelectCameraRequest final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::optional<std::int32_t> Index{};
        std::optional<std::string> Port{};
        std::optional<std::string> Model{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    SelectCameraRequest() = default;
    SelectCameraRequest(std::optional<std::int32_t> index, std::optional<std::string> port,
                        std::optional<std::string> model);
    explicit SelectCameraRequest(Fields fields) : fields_(std::move(fields)) {}

    const std::optional<std::int32_t>& Index() const { return fields_.Index; }
    const std::optional<std::string>& Port() const { return fields_.Port; }
    const std::optional<std::string>& Model() const { return fields_.Model; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const SelectCameraRequest& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Requests
