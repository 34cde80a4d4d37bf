#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/json/JsonSchema.hpp"
#include "protocol/abstraction/ICamera.hpp"
#include "protocol/abstraction/enum/CmdType.hpp"
#include "protocol/abstraction/enum/MessageType.hpp"
#include "protocol/abstraction/request/ICameraCommandRequest.hpp"

namespace LumiqServerApi::Request {

// "open_cmd": open the camera's SDK session.
// A plain class; its members are given when it is made and never change.
class OpenCmdRequest final : public Abstraction::Request::ICameraCommandRequest {
  public:
    struct Fields {
        std::optional<std::string> ClientId;
        std::int32_t ClientSeqId = 0;
        std::optional<std::string> CmdReqData;
        std::shared_ptr<const Abstraction::ICamera> Camera;
    };

    static constexpr std::string_view kFullName = "LumiqServerApi.Request.OpenCmdRequest";
    static constexpr std::string_view kShortName = "OpenCmdRequest";
    static constexpr Abstraction::Enum::MessageType kType = Abstraction::Enum::MessageType::CommandRequest;
    static constexpr Abstraction::Enum::CmdType kCmd = Abstraction::Enum::CmdType::Open;

    OpenCmdRequest() = default;
    explicit OpenCmdRequest(Fields fields) : fields_(std::move(fields)) {}

    Abstraction::Enum::MessageType Type() const { return kType; }
    const std::optional<std::string>& ClientId() const override { return fields_.ClientId; }
    std::int32_t ClientSeqId() const override { return fields_.ClientSeqId; }
    Abstraction::Enum::CmdType Cmd() const override { return kCmd; }
    const std::optional<std::string>& CmdReqData() const { return fields_.CmdReqData; }
    const std::shared_ptr<const Abstraction::ICamera>& Camera() const override { return fields_.Camera; }

    const Fields& AllFields() const { return fields_; }
    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace LumiqServerApi::Request
