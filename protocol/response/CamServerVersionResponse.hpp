#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/json/JsonSchema.hpp"
#include "protocol/abstraction/enum/CmdResultType.hpp"
#include "protocol/abstraction/enum/CmdType.hpp"
#include "protocol/abstraction/enum/MessageType.hpp"
#include "protocol/abstraction/response/ICommandResponse.hpp"

namespace LumiqServerApi::Response {

// The answer to "cam_server_version": the build's branch, date, tag version,
// version text and commit hash, and the SDK's version ("unknown" when it cannot be
// determined). Version, GitSha and EdsdkVersion may be absent. Has no CmdResData.
// A plain class; its members are given when it is made and never change.
class CamServerVersionResponse final : public Abstraction::Response::ICommandResponse {
  public:
    struct Fields {
        std::optional<std::string> ClientId;
        std::int32_t ClientSeqId = 0;
        Abstraction::Enum::CmdResultType CmdResult{};
        std::optional<std::string> Message;
        std::optional<std::string> GitBranch;
        std::optional<std::string> GitDate;
        std::optional<std::string> GitTagVersion;
        std::optional<std::string> Version;
        std::optional<std::string> GitSha;
        std::optional<std::string> EdsdkVersion;
    };

    static constexpr std::string_view kFullName = "LumiqServerApi.Response.CamServerVersionResponse";
    static constexpr std::string_view kShortName = "CamServerVersionResponse";
    static constexpr Abstraction::Enum::MessageType kType = Abstraction::Enum::MessageType::CommandResponse;
    static constexpr Abstraction::Enum::CmdType kCmd = Abstraction::Enum::CmdType::CamServerVersion;

    CamServerVersionResponse() = default;
    explicit CamServerVersionResponse(Fields fields) : fields_(std::move(fields)) {}

    Abstraction::Enum::MessageType Type() const { return kType; }
    const std::optional<std::string>& ClientId() const override { return fields_.ClientId; }
    std::int32_t ClientSeqId() const override { return fields_.ClientSeqId; }
    Abstraction::Enum::CmdType Cmd() const override { return kCmd; }
    Abstraction::Enum::CmdResultType CmdResult() const override { return fields_.CmdResult; }
    const std::optional<std::string>& Message() const override { return fields_.Message; }
    const std::optional<std::string>& GitBranch() const { return fields_.GitBranch; }
    const std::optional<std::string>& GitDate() const { return fields_.GitDate; }
    const std::optional<std::string>& GitTagVersion() const { return fields_.GitTagVersion; }
    const std::optional<std::string>& Version() const { return fields_.Version; }
    const std::optional<std::string>& GitSha() const { return fields_.GitSha; }
    const std::optional<std::string>& EdsdkVersion() const { return fields_.EdsdkVersion; }

    const Fields& AllFields() const { return fields_; }
    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace LumiqServerApi::Response
