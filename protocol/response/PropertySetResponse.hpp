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

// The answer to "property_set"; CmdResData is always "".
// A record: value equality over the stored members, copy-with-changes (With) and
// a text form (ToString). Immutable once made.
class PropertySetResponse final : public Abstraction::Response::ICommandResponse {
  public:
    struct Fields {
        std::optional<std::string> ClientId;
        std::int32_t ClientSeqId = 0;
        Abstraction::Enum::CmdResultType CmdResult{};
        std::optional<std::string> Message;
        std::optional<std::string> CmdResData;

        bool operator==(const Fields&) const = default;
    };

    static constexpr std::string_view kFullName = "LumiqServerApi.Response.PropertySetResponse";
    static constexpr std::string_view kShortName = "PropertySetResponse";
    static constexpr Abstraction::Enum::MessageType kType = Abstraction::Enum::MessageType::CommandResponse;
    static constexpr Abstraction::Enum::CmdType kCmd = Abstraction::Enum::CmdType::PropertySet;

    PropertySetResponse() = default;
    explicit PropertySetResponse(Fields fields) : fields_(std::move(fields)) {}

    Abstraction::Enum::MessageType Type() const { return kType; }
    const std::optional<std::string>& ClientId() const override { return fields_.ClientId; }
    std::int32_t ClientSeqId() const override { return fields_.ClientSeqId; }
    Abstraction::Enum::CmdType Cmd() const override { return kCmd; }
    Abstraction::Enum::CmdResultType CmdResult() const override { return fields_.CmdResult; }
    const std::optional<std::string>& Message() const override { return fields_.Message; }
    const std::optional<std::string>& CmdResData() const { return fields_.CmdResData; }

    // A copy with the members that `change` edits replaced.
    template <class Change>
    PropertySetResponse With(Change&& change) const {
        Fields fields = fields_;
        std::forward<Change>(change)(fields);
        return PropertySetResponse(std::move(fields));
    }
    bool operator==(const PropertySetResponse& other) const { return fields_ == other.fields_; }
    std::string ToString() const { return Lumiq::Json::JsonText(*this); }

    const Fields& AllFields() const { return fields_; }
    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace LumiqServerApi::Response
