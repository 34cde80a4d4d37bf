#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/json/JsonSchema.hpp"
#include "protocol/abstraction/response/IVolumeInfo.hpp"

namespace LumiqServerApi::Response {

// One volume as the volume_list answer carries it. A plain class that admits no
// derived class: members given when it is made, never changed, no value equality.
class VolumeInfo final : public Abstraction::Response::IVolumeInfo {
  public:
    struct Fields {
        std::optional<std::string> Name;
        std::uint64_t Size = 0;
        std::uint64_t FreeSpace = 0;
    };

    VolumeInfo() = default;
    explicit VolumeInfo(Fields fields) : fields_(std::move(fields)) {}

    const std::optional<std::string>& Name() const override { return fields_.Name; }
    std::uint64_t Size() const override { return fields_.Size; }
    std::uint64_t FreeSpace() const override { return fields_.FreeSpace; }

    const Fields& AllFields() const { return fields_; }
    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace LumiqServerApi::Response
