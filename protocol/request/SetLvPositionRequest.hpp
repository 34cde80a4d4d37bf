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
#include "protocol/abstraction/enum/SetKey.hpp"
#include "protocol/abstraction/request/ICameraCommandRequest.hpp"

namespace LumiqServerApi::Request {

// "set" with Key "lv_position": move the live-view zoom area. VX1 and VY1 are the
// area's place as fractions of its travel (0 left/top, 1 right/bottom); the codec
// takes any number, the operation refuses values outside 0 to 1.
// A plain class; its members are given when it is made and never change.
class SetLvPositionRequest final : public Abstraction::Request::ICameraCommandRequest {
  public:
    struct Fields {
        std::optional<std::string> ClientId;
        std::int32_t ClientSeqId = 0;
        std::optional<std::string> CmdReqData;
        std::shared_ptr<const Abstraction::ICamera> Camera;
        double VX1 = 0.0;
        double VY1 = 0.0;
    };

    static constexpr std::string_view kFullName = "LumiqServerApi.Request.SetLvPositionRequest";
    static constexpr std::string_view kShortName = "SetLvPositionRequest";
    static constexpr Abstraction::Enum::MessageType kType = Abstraction::Enum::MessageType::CommandRequest;
    static constexpr Abstraction::Enum::CmdType kCmd = Abstraction::Enum::CmdType::Set;
    static constexpr Abstraction::Enum::SetKey kKey = Abstraction::Enum::SetKey::LvPosition;

    SetLvPositionRequest() = default;
    explicit SetLvPositionRequest(Fields fields) : fields_(std::move(fields)) {}

    Abstraction::Enum::MessageType Type() const { return kType; }
    const std::optional<std::string>& ClientId() const override { return fields_.ClientId; }
    std::int32_t ClientSeqId() const override { return fields_.ClientSeqId; }
    Abstraction::Enum::CmdType Cmd() const override { return kCmd; }
    const std::optional<std::string>& CmdReqData() const { return fields_.CmdReqData; }
    const std::shared_ptr<const Abstraction::ICamera>& Camera() const override { return fields_.Camera; }
    Abstraction::Enum::SetKey Key() const { return kKey; }
    double VX1() const { return fields_.VX1; }
    double VY1() const { return fields_.VY1; }

    const Fields& AllFields() const { return fields_; }
    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace LumiqServerApi::Request
