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
#include "protocol/abstraction/enum/ImageTypeType.hpp"
#include "protocol/abstraction/enum/MessageType.hpp"
#include "protocol/abstraction/request/ICameraCommandRequest.hpp"

namespace LumiqServerApi::Request {

// "take_cmd": take a picture, arm a fast-shot series or start or stop a movie;
// Path, File and ExpectedFileCount name the downloads that follow. ImageType absent
// means a picture; it travels as its text, or "" when absent. Written with its own
// members first and the header last.
// A plain class; its members are given when it is made and never change.
class TakeCmdRequest final : public Abstraction::Request::ICameraCommandRequest {
  public:
    struct Fields {
        std::shared_ptr<const Abstraction::ICamera> Camera;
        std::optional<std::string> Path;
        std::optional<std::string> File;
        std::optional<Abstraction::Enum::ImageTypeType> ImageType;
        std::optional<std::int32_t> ExpectedFileCount;
        std::optional<std::string> ClientId;
        std::int32_t ClientSeqId = 0;
        std::optional<std::string> CmdReqData;
    };

    static constexpr std::string_view kFullName = "LumiqServerApi.Request.TakeCmdRequest";
    static constexpr std::string_view kShortName = "TakeCmdRequest";
    static constexpr Abstraction::Enum::MessageType kType = Abstraction::Enum::MessageType::CommandRequest;
    static constexpr Abstraction::Enum::CmdType kCmd = Abstraction::Enum::CmdType::Take;

    TakeCmdRequest() = default;
    explicit TakeCmdRequest(Fields fields) : fields_(std::move(fields)) {}

    const std::shared_ptr<const Abstraction::ICamera>& Camera() const override { return fields_.Camera; }
    const std::optional<std::string>& Path() const { return fields_.Path; }
    const std::optional<std::string>& File() const { return fields_.File; }
    const std::optional<Abstraction::Enum::ImageTypeType>& ImageType() const { return fields_.ImageType; }
    const std::optional<std::int32_t>& ExpectedFileCount() const { return fields_.ExpectedFileCount; }
    Abstraction::Enum::MessageType Type() const { return kType; }
    const std::optional<std::string>& ClientId() const override { return fields_.ClientId; }
    std::int32_t ClientSeqId() const override { return fields_.ClientSeqId; }
    Abstraction::Enum::CmdType Cmd() const override { return kCmd; }
    const std::optional<std::string>& CmdReqData() const { return fields_.CmdReqData; }

    const Fields& AllFields() const { return fields_; }
    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace LumiqServerApi::Request
