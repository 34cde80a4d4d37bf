#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/json/JsonSchema.hpp"
#include "protocol/abstraction/ICamera.hpp"
#include "protocol/abstraction/IReadonlyCameraInfo.hpp"
#include "protocol/abstraction/enum/CameraStateType.hpp"
#include "protocol/abstraction/enum/NextImageStateType.hpp"

namespace LumiqServerApi::Common {

// One camera as the camera layer describes it to the client. A record: value
// equality (Camera compared by identity, so two descriptions made separately for
// one camera differ), copy-with-changes (With) and a text form (ToString).
// Camera may be replaced after creation (SetCamera, not thread-safe); the other
// members never change.
class CameraInfo final : public Abstraction::IReadonlyCameraInfo {
  public:
    struct Fields {
        std::shared_ptr<const Abstraction::ICamera> Camera;
        std::optional<std::string> CameraBodyIdentification;
        std::optional<std::string> CameraDescription;
        std::optional<std::string> CameraPort;
        Abstraction::Enum::CameraStateType CameraState = Abstraction::Enum::CameraStateType::Detected;
        std::uint32_t DeviceType = 0;
        std::optional<std::string> NextImageFile;
        std::optional<std::string> NextImagePath;
        Abstraction::Enum::NextImageStateType NextImageState = Abstraction::Enum::NextImageStateType::Empty;

        bool operator==(const Fields&) const = default;
    };

    CameraInfo() = default;
    explicit CameraInfo(Fields fields) : fields_(std::move(fields)) {}

    const std::shared_ptr<const Abstraction::ICamera>& Camera() const override { return fields_.Camera; }
    void SetCamera(std::shared_ptr<const Abstraction::ICamera> camera) { fields_.Camera = std::move(camera); }
    const std::optional<std::string>& CameraBodyIdentification() const override {
        return fields_.CameraBodyIdentification;
    }
    const std::optional<std::string>& CameraDescription() const override { return fields_.CameraDescription; }
    const std::optional<std::string>& CameraPort() const override { return fields_.CameraPort; }
    Abstraction::Enum::CameraStateType CameraState() const override { return fields_.CameraState; }
    std::uint32_t DeviceType() const override { return fields_.DeviceType; }
    const std::optional<std::string>& NextImageFile() const override { return fields_.NextImageFile; }
    const std::optional<std::string>& NextImagePath() const override { return fields_.NextImagePath; }
    [[deprecated("Internal server value use it as needed")]] Abstraction::Enum::NextImageStateType
    NextImageState() const override {
        return fields_.NextImageState;
    }

    template <class Change>
    CameraInfo With(Change&& change) const {
        Fields fields = fields_;
        std::forward<Change>(change)(fields);
        return CameraInfo(std::move(fields));
    }
    bool operator==(const CameraInfo& other) const { return fields_ == other.fields_; }
    // "CameraInfo { Camera = LumiqServerApi.Common.Camera, ... }" for logs.
    std::string ToString() const { return Lumiq::Json::JsonText(*this); }

    const Fields& AllFields() const { return fields_; }
    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace LumiqServerApi::Common
