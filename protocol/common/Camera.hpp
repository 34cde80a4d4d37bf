#pragma once

#include <cstdint>

#include "base/json/JsonSchema.hpp"
#include "protocol/abstraction/ICamera.hpp"

namespace LumiqServerApi::Common {

// The identity of one camera of a camera list: its index in the list and the
// list's creation time. A plain class: its members are given when it is made and
// never change; two objects are the same camera only when they are one object.
class Camera final : public Abstraction::ICamera {
  public:
    struct Fields {
        std::uint32_t CameraId = 0;
        bool Invalidated = false;
        std::int64_t ServiceId = 0;
    };

    Camera() = default;
    explicit Camera(Fields fields) : fields_(fields) {}

    std::uint32_t CameraId() const override { return fields_.CameraId; }
    bool Invalidated() const override { return fields_.Invalidated; }
    std::int64_t ServiceId() const override { return fields_.ServiceId; }

    const Fields& AllFields() const { return fields_; }
    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace LumiqServerApi::Common
