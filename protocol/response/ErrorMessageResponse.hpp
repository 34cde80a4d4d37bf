#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/json/JsonSchema.hpp"
#include "protocol/abstraction/IMessage.hpp"
#include "protocol/abstraction/enum/CmdResultType.hpp"
#include "protocol/abstraction/enum/CmdType.hpp"
#include "protocol/abstraction/enum/MessageType.hpp"
#include "protocol/abstraction/response/ICommandResponse.hpp"

namespace LumiqServerApi::Response {

// The server's answer when it cannot give a command's own response: ErrNo 9961
// for input that is not a readable request, 500 for a time-out or an exception.
// The only response whose Cmd is set per message (a new one holds CmdType::Error).
// A record: value equality over the stored members, copy-with-changes (With) and a
// text form (ToString). Message may be replaced after creation (SetMessage);
// nothing else changes, so a finished response may be shared between threads.
class ErrorMessageResponse final : public Abstraction::Response::ICommandResponse {
  public:
    struct Fields {
        std::optional<std::string> ClientId;
        std::int32_t ErrNo = 0;
        std::optional<std::string> Error;
        std::int32_t ClientSeqId = 0;
        Abstraction::Enum::CmdType Cmd = Abstraction::Enum::CmdType::Error;
        std::optional<std::string> Message;

        bool operator==(const Fields&) const = default;
    };

    static constexpr std::string_view kFullName = "LumiqServerApi.Response.ErrorMessageResponse";
    static constexpr std::string_view kShortName = "ErrorMessageResponse";
    static constexpr Abstraction::Enum::MessageType kType = Abstraction::Enum::MessageType::CommandResponse;
    static constexpr Abstraction::Enum::CmdResultType kCmdResult = Abstraction::Enum::CmdResultType::Error;
    static constexpr std::int32_t kUnknownCommandErrNo = 9961;
    static constexpr std::int32_t kCommandFailedErrNo = 500;

    ErrorMessageResponse() = default;
    explicit ErrorMessageResponse(Fields fields) : fields_(std::move(fields)) {}

    // The 9961 answer to a frame that is not a readable request, from the frame's
    // text as delivered. Never fails: "ClientId" comes from the frame when it is a
    // JSON object with a string "ClientId" (else "UNKNOWN"), "ClientSeqId" when it
    // holds an int32 number (else -1), "Cmd" when it holds exactly a command's wire
    // text other than "UNKNOWN" (else CmdType::Error).
    static ErrorMessageResponse UnknownCommand(std::string_view frameText);
    // The 500 answers for a request that timed out or failed with an exception.
    static ErrorMessageResponse TimedOut(const Abstraction::IMessage& request, std::int64_t elapsedMs);
    static ErrorMessageResponse CommandFailed(const Abstraction::IMessage& request,
                                              std::string_view exceptionMessage);

    Abstraction::Enum::MessageType Type() const { return kType; }
    const std::optional<std::string>& ClientId() const override { return fields_.ClientId; }
    std::int32_t ErrNo() const { return fields_.ErrNo; }
    const std::optional<std::string>& Error() const { return fields_.Error; }
    std::int32_t ClientSeqId() const override { return fields_.ClientSeqId; }
    Abstraction::Enum::CmdType Cmd() const override { return fields_.Cmd; }
    Abstraction::Enum::CmdResultType CmdResult() const override { return kCmdResult; }
    const std::optional<std::string>& Message() const override { return fields_.Message; }
    void SetMessage(std::optional<std::string> message) { fields_.Message = std::move(message); }

    // A copy with the members that `change` edits replaced.
    template <class Change>
    ErrorMessageResponse With(Change&& change) const {
        Fields fields = fields_;
        std::forward<Change>(change)(fields);
        return ErrorMessageResponse(std::move(fields));
    }
    bool operator==(const ErrorMessageResponse& other) const { return fields_ == other.fields_; }
    // "ErrorMessageResponse { ClientId = ..., ErrNo = ..., ... }" for logs.
    std::string ToString() const { return Lumiq::Json::JsonText(*this); }

    const Fields& AllFields() const { return fields_; }
    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace LumiqServerApi::Response
