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

// "lv_picture": write one live-view image to File in the directory Path (either
// may be absent; the handler then chooses).
// A plain class; its members are given when it is made and never change.
class LvPictureRequest final : public Abstraction::Request::ICameraCommandRequest {
  public:
    struct Fields {
        std::optional<std::string> ClientId;
        std::int32_t ClientSeqId = 0;
        std::optional<std::string> CmdReqData;
        std::shared_ptr<const Abstraction::ICamera> Camera;
        std::optional<std::string> Path;
        std::optional<std::string> File;
    };

    static constexpr std::string_view kFullName = "LumiqServerApi.Request.LvPictureRequest";
    static constexpr std::string_view kShortName = "LvPictureRequest";
    static constexpr Abstraction::Enum::MessageType kType = Abstraction::Enum::MessageType::CommandRequest;
    static constexpr Abstraction::Enum::CmdType kCmd = Abstraction::Enum::CmdType::LvPicture;

    LvPictureRequest() = default;
    explicit LvPictureRequest(Fields fields) : fields_(std::move(fields)) {}

    Abstraction::Enum::MessageType Type() const { return kType; }
    const std::optional<std::string>& ClientId() const override { return fields_.ClientId; }
    std::int32_t ClientSeqId() const override { return fields_.ClientSeqId; }
    Abstraction::Enum::CmdType Cmd() const override { return kCmd; }
    const std::optional<std::string>& CmdReqData() const { return fields_.CmdReqData; }
    const std::shared_ptr<const Abstraction::ICamera>& Camera() const override { return fields_.Camera; }
    const std::optional<std::string>& Path() const { return fields_.Path; }
    const std::optional<std::string>& File() const { return fields_.File; }

    const Fields& AllFields() const { return fields_; }
    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace LumiqServerApi::Request
