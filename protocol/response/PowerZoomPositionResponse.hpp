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

// The answer to "powerzoom_position": positions in the camera's own units, 0
// before the first read.
// A record: value equality over the stored members, copy-with-changes (With) and
// a text form (ToString). Immutable once made.
class PowerZoomPositionResponse final : public Abstraction::Response::ICommandResponse {
  public:
    struct Fields {
        std::optional<std::string> ClientId;
        std::int32_t ClientSeqId = 0;
        Abstraction::Enum::CmdResultType CmdResult{};
        std::optional<std::string> Message;
        std::optional<std::string> CmdResData;
        std::uint32_t PowerZoomMinPosition = 0;
        std::uint32_t PowerZoomMaxPosition = 0;
        std::uint32_t PowerZoomCurPosition = 0;

        bool operator==(const Fields&) const = default;
    };

    static constexpr std::string_view kFullName = "LumiqServerApi.Response.PowerZoomPositionResponse";
    static constexpr std::string_view kShortName = "PowerZoomPositionResponse";
    static constexpr Abstraction::Enum::MessageType kType = Abstraction::Enum::MessageType::CommandResponse;
    static constexpr Abstraction::Enum::CmdType kCmd = Abstraction::Enum::CmdType::PowerZoomPosition;

    PowerZoomPositionResponse() = default;
    explicit PowerZoomPositionResponse(Fields fields) : fields_(std::move(fields)) {}

    Abstraction::Enum::MessageType Type() const { return kType; }
    const std::optional<std::string>& ClientId() const override { return fields_.ClientId; }
    std::int32_t ClientSeqId() const override { return fields_.ClientSeqId; }
    Abstraction::Enum::CmdType Cmd() const override { return kCmd; }
    Abstraction::Enum::CmdResultType CmdResult() const override { return fields_.CmdResult; }
    const std::optional<std::string>& Message() const override { return fields_.Message; }
    const std::optional<std::string>& CmdResData() const { return fields_.CmdResData; }
    std::uint32_t PowerZoomMinPosition() const { return fields_.PowerZoomMinPosition; }
    std::uint32_t PowerZoomMaxPosition() const { return fields_.PowerZoomMaxPosition; }
    std::uint32_t PowerZoomCurPosition() const { return fields_.PowerZoomCurPosition; }

    // A copy with the members that `change` edits replaced.
    template <class Change>
    PowerZoomPositionResponse With(Change&& change) const {
        Fields fields = fields_;
        std::forward<Change>(change)(fields);
        return PowerZoomPositionResponse(std::move(fields));
    }
    bool operator==(const PowerZoomPositionResponse& other) const { return fields_ == other.fields_; }
    std::string ToString() const { return Lumiq::Json::JsonText(*this); }

    const Fields& AllFields() const { return fields_; }
    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace LumiqServerApi::Response
