#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/json/UtcDateTime.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::Health {

// One kept camera state event: arrival time, SDK event id, its name and the
// parameter as delivered.
class CameraHealthStateWarning final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        Json::UtcDateTime TimestampUtc{};
        std::uint32_t EventCode{};
        std::string EventName{};
        std::uint32_t Parameter{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    CameraHealthStateWarning() = default;
    CameraHealthStateWarning(Json::UtcDateTime timestampUtc, std::uint32_t eventCode, std::string eventName,
                             std::uint32_t parameter);
    explicit CameraHealthStateWarning(Fields fields) : fields_(std::move(fields)) {}

    Json::UtcDateTime TimestampUtc() const { return fields_.TimestampUtc; }
    std::uint32_t EventCode() const { return fields_.EventCode; }
    const std::string& EventName() const { return fields_.EventName; }
    std::uint32_t Parameter() const { return fields_.Parameter; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const CameraHealthStateWarning& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Health
