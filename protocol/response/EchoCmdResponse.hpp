#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/JsonSchema.hpp"
#include "protocol/abstraction/enum/CmdResultType.hpp"
#include "protocol/abstraction/enum/CmdType.hpp"
#include "protocol/abstraction/enum/MessageType.hpp"
#include "protocol/abstraction/response/ICommandResponse.hpp"

namespace LumiqServerApi::Response {

// The answer to "echo_cmd": CmdResData is the request's CmdReqData unchanged.
// A plain class; its members are given when it is made.
class EchoCmdResponse final : public Abstraction::Response::ICommandResponse {
  public:
    struct Fields {
        std::optional<std::string> ClientId;
        std::int32_t ClientSeqId = 0;
        Abstraction::Enum::CmdResultType CmdResult = Abstraction::Enum::CmdResultType::Ok;
        std::optional<std::string> Message;
        std::optional<std::string> CmdResData;
    };

    static constexpr std::string_view kFullName = "LumiqServerApi.Response.EchoCmdResponse";
    static constexpr std::string_view kShortName = "EchoCmdResponse";
    static constexpr Abstraction::Enum::MessageType kType = Abstraction::Enum::MessageType::CommandResponse;
    static constexpr Abstraction::Enum::CmdType kCmd = Abstraction::Enum::CmdType::Echo;

    EchoCmdResponse() = default;
    explicit EchoCmdResponse(Fields fields) : fields_(std::move(fields)) {}

    Abstraction::Enum::MessageType Type() const { return kType; }
    const std::optional<std::string>& ClientId() const override { return fields_.ClientId; }
    std::int32_t ClientSeqId() const override { return fields_.ClientSeqId; }
    Abstraction::Enum::CmdType Cmd() const override { return kCmd; }
    Abstraction::Enum::CmdResultType CmdResult() const override { return fields_.CmdResult; }
    const std::optional<std::string>& Message() const override { return fields_.Message; }
    const std::optional<std::string>& CmdResData() const { return fields_.CmdResData; }

    const Fields& AllFields() const { return fields_; }
    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace LumiqServerApi::Response
