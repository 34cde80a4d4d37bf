#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/json/JsonSchema.hpp"
#include "protocol/abstraction/notification/NotificationBase.hpp"

namespace LumiqServerApi::Notification {

// "camera_removed": a camera that the server knew reported that it shut down.
// CameraId and ServiceId are the camera's identity, as in Camera. A new one holds
// ClientId "" and ServerSeqId 0 until stamped with WithTransportIdentity. A record:
// value equality over the six stored members, copy-with-changes (With) and a text
// form that lists the base members first.
class CameraRemovedNotification final : public Abstraction::Notification::NotificationBase {
  public:
    struct Fields {
        std::uint32_t CameraId = 0;
        std::int64_t ServiceId = 0;
        std::optional<std::string> CameraBodyIdentification;
        std::optional<std::string> Reason;
        std::optional<std::string> ClientId = std::string();
        std::int64_t ServerSeqId = 0;

        bool operator==(const Fields&) const = default;
    };

    static constexpr std::string_view kFullName = "LumiqServerApi.Notification.CameraRemovedNotification";
    static constexpr std::string_view kShortName = "CameraRemovedNotification";
    static constexpr Abstraction::Enum::NotificationType kNotification =
        Abstraction::Enum::NotificationType::CameraRemoved;
    // The one reason the server sends: the camera's shutdown state event.
    static constexpr std::string_view kShutdownReason = "kEdsStateEvent_Shutdown";

    CameraRemovedNotification() = default;
    explicit CameraRemovedNotification(Fields fields) : fields_(std::move(fields)) {}

    Abstraction::Enum::NotificationType Notification() const override { return kNotification; }
    std::uint32_t CameraId() const { return fields_.CameraId; }
    std::int64_t ServiceId() const { return fields_.ServiceId; }
    const std::optional<std::string>& CameraBodyIdentification() const {
        return fields_.CameraBodyIdentification;
    }
    const std::optional<std::string>& Reason() const { return fields_.Reason; }
    const std::optional<std::string>& ClientId() const override { return fields_.ClientId; }
    std::int64_t ServerSeqId() const override { return fields_.ServerSeqId; }

    std::shared_ptr<NotificationBase> Clone() const override {
        return std::make_shared<CameraRemovedNotification>(fields_);
    }
    template <class Change>
    CameraRemovedNotification With(Change&& change) const {
        Fields fields = fields_;
        std::forward<Change>(change)(fields);
        return CameraRemovedNotification(std::move(fields));
    }
    bool operator==(const CameraRemovedNotification& other) const { return fields_ == other.fields_; }
    bool Equals(const NotificationBase& other) const override {
        const auto* same = dynamic_cast<const CameraRemovedNotification*>(&other);
        return same != nullptr && *this == *same;
    }
    // "CameraRemovedNotification { Type = Notification, Cmd = Notification,
    // Notification = CameraRemoved, ClientId = , ClientSeqId = 0, ServerSeqId = 0,
    // CameraId = ..., ServiceId = ..., CameraBodyIdentification = ..., Reason = ... }"
    std::string ToString() const override;

    const Fields& AllFields() const { return fields_; }
    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  protected:
    void SetTransportIdentity(std::string clientId, std::int64_t serverSeqId) override {
        fields_.ClientId = std::move(clientId);
        fields_.ServerSeqId = serverSeqId;
    }

  private:
    Fields fields_;
};

}  // namespace LumiqServerApi::Notification
