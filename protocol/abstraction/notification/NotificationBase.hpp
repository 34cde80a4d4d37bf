#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "protocol/abstraction/IMessage.hpp"
#include "protocol/abstraction/enum/CmdType.hpp"
#include "protocol/abstraction/enum/MessageType.hpp"
#include "protocol/abstraction/enum/NotificationType.hpp"

namespace LumiqServerApi::Abstraction::Notification {

// The base of every notification the server sends on its own. Type and Cmd are
// both Notification, ClientSeqId is always 0; ClientId and ServerSeqId are filled
// in per connection by WithTransportIdentity. A notification is immutable, so one
// published notification may be stamped for several connections at the same time.
class NotificationBase : public IMessage {
  public:
    static constexpr Enum::MessageType kType = Enum::MessageType::Notification;
    static constexpr Enum::CmdType kCmd = Enum::CmdType::Notification;
    static constexpr std::int32_t kClientSeqId = 0;

    Enum::MessageType Type() const { return kType; }
    Enum::CmdType Cmd() const final { return kCmd; }
    virtual Enum::NotificationType Notification() const = 0;
    std::int32_t ClientSeqId() const final { return kClientSeqId; }
    virtual std::int64_t ServerSeqId() const = 0;

    // A copy of the same concrete type with every stored member copied.
    virtual std::shared_ptr<NotificationBase> Clone() const = 0;
    // A copy stamped for one connection: its ClientId and ServerSeqId replaced.
    // This notification is not changed.
    std::shared_ptr<const NotificationBase> WithTransportIdentity(std::string clientId,
                                                                  std::int64_t serverSeqId) const {
        std::shared_ptr<NotificationBase> copy = Clone();
        copy->SetTransportIdentity(std::move(clientId), serverSeqId);
        return copy;
    }

    // Same concrete type and equal stored members.
    virtual bool Equals(const NotificationBase& other) const = 0;
    virtual std::string ToString() const = 0;

  protected:
    NotificationBase() = default;
    NotificationBase(const NotificationBase&) = default;
    NotificationBase& operator=(const NotificationBase&) = default;

    // Only ever called on a fresh copy made by Clone.
    virtual void SetTransportIdentity(std::string clientId, std::int64_t serverSeqId) = 0;
};

}  // namespace LumiqServerApi::Abstraction::Notification
