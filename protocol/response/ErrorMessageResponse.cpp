#include "protocol/response/ErrorMessageResponse.hpp"

#include "base/json/JsonReader.hpp"

namespace LumiqServerApi::Response {

namespace {

using Abstraction::Enum::CmdType;

constexpr std::string_view kUnknownCommand = "Received unknown command";

}  // namespace

ErrorMessageResponse ErrorMessageResponse::UnknownCommand(std::string_view frameText) {
    Fields fields;
    fields.ErrNo = kUnknownCommandErrNo;
    fields.Error = std::string(kUnknownCommand) + ": '" + std::string(frameText) + "'";
    fields.Message = std::string(kUnknownCommand);
    fields.ClientId = "UNKNOWN";
    fields.ClientSeqId = -1;
    fields.Cmd = CmdType::Error;

    Lumiq::Json::JsonValue frame;
    try {
        frame = Lumiq::Json::ParseJson(frameText);
    } catch (const Lumiq::Json::JsonReadException&) {
        return ErrorMessageResponse(std::move(fields));
    }
    if (!frame.IsObject()) {
        return ErrorMessageResponse(std::move(fields));
    }
    if (const auto* clientId = frame.Find("ClientId"); clientId != nullptr && clientId->IsString()) {
        fields.ClientId = clientId->GetString();
    }
    if (const auto* seq = frame.Find("ClientSeqId"); seq != nullptr) {
        if (auto value = seq->TryGetInt32()) {
            fields.ClientSeqId = *value;
        }
    }
    if (const auto* cmd = frame.Find("Cmd"); cmd != nullptr && cmd->IsString()) {
        auto value = Lumiq::Json::JsonEnumTable<CmdType>::Instance().FromWireText(cmd->GetString());
        if (value && *value != static_cast<CmdType>(0)) {
            fields.Cmd = *value;
        }
    }
    return ErrorMessageResponse(std::move(fields));
}

ErrorMessageResponse ErrorMessageResponse::TimedOut(const Abstraction::IMessage& request,
                                                    std::int64_t elapsedMs) {
    std::string text = "Command timed out after " + std::to_string(elapsedMs) + "ms";
    return ErrorMessageResponse(
        Fields{request.ClientId(), kCommandFailedErrNo, text, request.ClientSeqId(), request.Cmd(), text});
}

ErrorMessageResponse ErrorMessageResponse::CommandFailed(const Abstraction::IMessage& request,
                                                         std::string_view exceptionMessage) {
    std::string text = "Error while processing command. Exception: " + std::string(exceptionMessage);
    return ErrorMessageResponse(
        Fields{request.ClientId(), kCommandFailedErrNo, text, request.ClientSeqId(), request.Cmd(), text});
}

}  // namespace LumiqServerApi::Response
