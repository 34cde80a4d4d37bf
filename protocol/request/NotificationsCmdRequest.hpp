#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/json/JsonSchema.hpp"
#include "protocol/abstraction/IMessage.hpp"
#include "protocol/abstraction/enum/CmdType.hpp"
#include "protocol/abstraction/enum/MessageType.hpp"

namespace LumiqServerApi::Request {

// "notifications_cmd": switch notifications on or off for every connection whose
// client identifier equals ClientId exactly. Names no camera.
// A plain class; its members are given when it is made and never change.
class NotificationsCmdRequest final : public Abstraction::IMessage {
  public:
    struct Fields {
        std::optional<std::string> ClientId;
        std::int32_t ClientSeqId = 0;
        std::optional<std::string> CmdReqData;
        bool Enabled = false;
    };

    static constexpr std::string_view kFullName = "LumiqServerApi.Request.NotificationsCmdRequest";
    static constexpr std::string_view kShortName = "NotificationsCmdRequest";
    static constexpr Abstraction::Enum::MessageType kType = Abstraction::Enum::MessageType::CommandRequest;
    static constexpr Abstraction::Enum::CmdType kCmd = Abstraction::Enum::CmdType::Notifications;

    NotificationsCmdRequest() = default;
    explicit NotificationsCmdRequest(Fields fields) : fields_(std::move(fields)) {}

    Abstraction::Enum::MessageType Type() const { return kType; }
    const std::optional<std::string>& ClientId() const override { return fields_.ClientId; }
    std::int32_t ClientSeqId() const override { return fields_.ClientSeqId; }
    Abstraction::Enum::CmdType Cmd() const override { return kCmd; }
    const std::optional<std::string>& CmdReqData() const { return fields_.CmdReqData; }
    bool Enabled() const { return fields_.Enabled; }

    const Fields& AllFields() const { return fields_; }
    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace LumiqServerApi::Request
