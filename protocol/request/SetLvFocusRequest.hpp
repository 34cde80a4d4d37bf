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
#include "protocol/abstraction/enum/FocusVStr.hpp"
#include "protocol/abstraction/enum/MessageType.hpp"
#include "protocol/abstraction/enum/SetKey.hpp"
#include "protocol/abstraction/request/ICameraCommandRequest.hpp"

namespace LumiqServerApi::Request {

// "set" with Key "lv_focus": autofocus on the live-view image. Key and VStr are
// constants of the type.
// A plain class; its members are given when it is made and never change.
class SetLvFocusRequest final : public Abstraction::Request::ICameraCommandRequest {
  public:
    struct Fields {
        std::optional<std::string> ClientId;
        std::int32_t ClientSeqId = 0;
        std::optional<std::string> CmdReqData;
        std::shared_ptr<const Abstraction::ICamera> Camera;
    };

    static constexpr std::string_view kFullName = "LumiqServerApi.Request.SetLvFocusRequest";
    static constexpr std::string_view kShortName = "SetLvFocusRequest";
    static constexpr Abstraction::Enum::MessageType kType = Abstraction::Enum::MessageType::CommandRequest;
    static constexpr Abstraction::Enum::CmdType kCmd = Abstraction::Enum::CmdType::Set;
    static constexpr Abstraction::Enum::SetKey kKey = Abstraction::Enum::SetKey::LvFocus;
    static constexpr Abstraction::Enum::FocusVStr kVStr = Abstraction::Enum::FocusVStr::Auto;

    SetLvFocusRequest() = default;
    explicit SetLvFocusRequest(Fields fields) : fields_(std::move(fields)) {}

    Abstraction::Enum::MessageType Type() const { return kType; }
    const std::optional<std::string>& ClientId() const override { return fields_.ClientId; }
    std::int32_t ClientSeqId() const override { return fields_.ClientSeqId; }
    Abstraction::Enum::CmdType Cmd() const override { return kCmd; }
    const std::optional<std::string>& CmdReqData() const { return fields_.CmdReqData; }
    const std::shared_ptr<const Abstraction::ICamera>& Camera() const override { return fields_.Camera; }
    Abstraction::Enum::SetKey Key() const { return kKey; }
    Abstraction::Enum::FocusVStr VStr() const { return kVStr; }

    const Fields& AllFields() const { return fields_; }
    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace LumiqServerApi::Request
