#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/JsonSchema.hpp"
#include "protocol/abstraction/enum/CmdResultType.hpp"
#include "protocol/abstraction/enum/CmdType.hpp"
#include "protocol/abstraction/enum/MessageType.hpp"
#include "protocol/abstraction/enum/NotificationType.hpp"
#include "protocol/abstraction/response/ICommandResponse.hpp"

namespace LumiqServerApi::Response {

// The answer to "notifications_cmd": SupportedNotifications lists every notification
// the server can send. Has no CmdResData.
// A plain class; its members are given when it is made and never change.
class NotificationsCmdResponse final : public Abstraction::Response::ICommandResponse {
  public:
    struct Fields {
        std::optional<std::string> ClientId;
        std::int32_t ClientSeqId = 0;
        Abstraction::Enum::CmdResultType CmdResult{};
        std::optional<std::string> Message;
        bool Enabled = false;
        std::shared_ptr<const std::vector<Abstraction::Enum::NotificationType>> SupportedNotifications;
    };

    static constexpr std::string_view kFullName = "LumiqServerApi.Response.NotificationsCmdResponse";
    static constexpr std::string_view kShortName = "NotificationsCmdResponse";
    static constexpr Abstraction::Enum::MessageType kType = Abstraction::Enum::MessageType::CommandResponse;
    static constexpr Abstraction::Enum::CmdType kCmd = Abstraction::Enum::CmdType::Notifications;

    NotificationsCmdResponse() = default;
    explicit NotificationsCmdResponse(Fields fields) : fields_(std::move(fields)) {}

    Abstraction::Enum::MessageType Type() const { return kType; }
    const std::optional<std::string>& ClientId() const override { return fields_.ClientId; }
    std::int32_t ClientSeqId() const override { return fields_.ClientSeqId; }
    Abstraction::Enum::CmdType Cmd() const override { return kCmd; }
    Abstraction::Enum::CmdResultType CmdResult() const override { return fields_.CmdResult; }
    const std::optional<std::string>& Message() const override { return fields_.Message; }
    bool Enabled() const { return fields_.Enabled; }
    const std::shared_ptr<const std::vector<Abstraction::Enum::NotificationType>>& SupportedNotifications()
        const {
        return fields_.SupportedNotifications;
    }

    const Fields& AllFields() const { return fields_; }
    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace LumiqServerApi::Response
