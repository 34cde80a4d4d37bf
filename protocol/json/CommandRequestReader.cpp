#include "protocol/json/CommandRequestReader.hpp"

#include <string>

#include "base/json/JsonReader.hpp"
#include "protocol/request/CamServerVersionRequest.hpp"
#include "protocol/request/CloseCmdRequest.hpp"
#include "protocol/request/EchoCmdRequest.hpp"
#include "protocol/request/InfoCmdRequest.hpp"
#include "protocol/request/LvCloseRequest.hpp"
#include "protocol/request/LvOpenRequest.hpp"
#include "protocol/request/LvPictureRequest.hpp"
#include "protocol/request/NotificationsCmdRequest.hpp"
#include "protocol/request/OpenCmdRequest.hpp"
#include "protocol/request/PowerZoomDriveRequest.hpp"
#include "protocol/request/PowerZoomIsEnabledRequest.hpp"
#include "protocol/request/PowerZoomPositionRequest.hpp"
#include "protocol/request/PropertyDescRequest.hpp"
#include "protocol/request/PropertyGetRequest.hpp"
#include "protocol/request/PropertySetRequest.hpp"
#include "protocol/request/QuitCmdRequest.hpp"
#include "protocol/request/RescanCmdRequest.hpp"
#include "protocol/request/SetFocusRequest.hpp"
#include "protocol/request/SetLvFocusRequest.hpp"
#include "protocol/request/SetLvPositionRequest.hpp"
#include "protocol/request/SetupUnhandledDirPathRequest.hpp"
#include "protocol/request/StartCmdRequest.hpp"
#include "protocol/request/StopCmdRequest.hpp"
#include "protocol/request/TakeCmdRequest.hpp"
#include "protocol/request/VolumeFormatRequest.hpp"
#include "protocol/request/VolumeListRequest.hpp"

namespace LumiqServerApi::Json {

namespace {

using Abstraction::Enum::CmdType;
using Abstraction::Enum::SetKey;
using Lumiq::Json::JsonValue;
using Message = std::shared_ptr<const Abstraction::IMessage>;

template <class T>
Message ReadAs(const JsonValue& message, std::string_view sourceText, const LumiqJsonContext& context) {
    return context.Read<std::shared_ptr<const T>>(message, sourceText);
}

using ReadFunction = Message (*)(const JsonValue&, std::string_view, const LumiqJsonContext&);

Message ReadSet(const JsonValue& message, std::string_view sourceText, const LumiqJsonContext& context) {
    switch (CommandRequestReader::ReadSetKey(message, sourceText, context)) {
        case SetKey::LvPosition:
            return ReadAs<Request::SetLvPositionRequest>(message, sourceText, context);
        case SetKey::LvFocus:
            return ReadAs<Request::SetLvFocusRequest>(message, sourceText, context);
        case SetKey::Focus:
            return ReadAs<Request::SetFocusRequest>(message, sourceText, context);
    }
    return nullptr;  // ReadSetKey returns only the three forms
}

// The reader of each command's request type, or nullptr.
ReadFunction ReaderFor(CmdType cmd) {
    switch (cmd) {
        case CmdType::Echo:
            return &ReadAs<Request::EchoCmdRequest>;
        case CmdType::CamServerVersion:
            return &ReadAs<Request::CamServerVersionRequest>;
        case CmdType::Start:
            return &ReadAs<Request::StartCmdRequest>;
        case CmdType::Rescan:
            return &ReadAs<Request::RescanCmdRequest>;
        case CmdType::Info:
            return &ReadAs<Request::InfoCmdRequest>;
        case CmdType::Open:
            return &ReadAs<Request::OpenCmdRequest>;
        case CmdType::Take:
            return &ReadAs<Request::TakeCmdRequest>;
        case CmdType::Close:
            return &ReadAs<Request::CloseCmdRequest>;
        case CmdType::Stop:
            return &ReadAs<Request::StopCmdRequest>;
        case CmdType::Quit:
            return &ReadAs<Request::QuitCmdRequest>;
        case CmdType::PropertySet:
            return &ReadAs<Request::PropertySetRequest>;
        case CmdType::PropertyGet:
            return &ReadAs<Request::PropertyGetRequest>;
        case CmdType::PropertyDesc:
            return &ReadAs<Request::PropertyDescRequest>;
        case CmdType::LvOpen:
            return &ReadAs<Request::LvOpenRequest>;
        case CmdType::LvClose:
            return &ReadAs<Request::LvCloseRequest>;
        case CmdType::LvPicture:
            return &ReadAs<Request::LvPictureRequest>;
        case CmdType::Set:
            return &ReadSet;
        case CmdType::SetupUnhandledDirPath:
            return &ReadAs<Request::SetupUnhandledDirPathRequest>;
        case CmdType::PowerZoomDrive:
            return &ReadAs<Request::PowerZoomDriveRequest>;
        case CmdType::PowerZoomIsEnabled:
            return &ReadAs<Request::PowerZoomIsEnabledRequest>;
        case CmdType::PowerZoomPosition:
            return &ReadAs<Request::PowerZoomPositionRequest>;
        case CmdType::VolumeList:
            return &ReadAs<Request::VolumeListRequest>;
        case CmdType::VolumeFormat:
            return &ReadAs<Request::VolumeFormatRequest>;
        case CmdType::Notifications:
            return &ReadAs<Request::NotificationsCmdRequest>;
        default:
            return nullptr;
    }
}

[[noreturn]] void Fail(const std::string& message, const JsonValue& at, std::string_view sourceText,
                       const LumiqJsonContext& context) {
    Lumiq::Json::JsonReadContext readContext(context.Options(), sourceText);
    readContext.Fail(message, at);
}

}  // namespace

bool CommandRequestReader::HasRequestType(CmdType cmd) {
    return ReaderFor(cmd) != nullptr;
}

SetKey CommandRequestReader::ReadSetKey(const JsonValue& message, std::string_view sourceText,
                                        const LumiqJsonContext& context) {
    const JsonValue* key = message.Find("Key");
    if (key == nullptr && context.Options().caseInsensitiveKeys) {
        key = message.FindIgnoreCase("Key");
    }
    if (key == nullptr) {
        Fail("The set command has no \"Key\".", message, sourceText, context);
    }
    Lumiq::Json::JsonReadContext readContext(context.Options(), sourceText);
    readContext.PushKey("Key");
    SetKey value{};
    Lumiq::Json::JsonCodec<SetKey>::Read(*key, value, readContext);
    if (value != SetKey::LvPosition && value != SetKey::LvFocus && value != SetKey::Focus) {
        readContext.Fail(
            "The set command's \"Key\" names no form: " + std::to_string(static_cast<int>(value)), *key);
    }
    return value;
}

std::shared_ptr<const Abstraction::IMessage> CommandRequestReader::Read(CmdType cmd, const JsonValue& message,
                                                                        std::string_view sourceText,
                                                                        const LumiqJsonContext& context) {
    ReadFunction reader = ReaderFor(cmd);
    if (reader == nullptr) {
        Fail("No request type for the command.", message, sourceText, context);
    }
    return reader(message, sourceText, context);
}

std::shared_ptr<const Abstraction::IMessage> CommandRequestReader::ReadFrame(
    std::string_view frameText, const LumiqJsonContext& context) {
    JsonValue message = Lumiq::Json::ParseJson(frameText, context.Options().read);
    if (!message.IsObject()) {
        Fail("The message is not a JSON object.", message, frameText, context);
    }
    const JsonValue* type = message.Find("Type");
    if (type == nullptr || !type->IsString() || type->GetString() != "CommandRequest") {
        Fail("The message is not a command request.", message, frameText, context);
    }
    const JsonValue* cmdText = message.Find("Cmd");
    std::optional<CmdType> cmd;
    if (cmdText != nullptr && cmdText->IsString()) {
        cmd = Lumiq::Json::JsonEnumTable<CmdType>::Instance().FromWireText(cmdText->GetString());
    }
    if (!cmd || !HasRequestType(*cmd)) {
        Fail("The message names no request type in \"Cmd\".", message, frameText, context);
    }
    return Read(*cmd, message, frameText, context);
}

}  // namespace LumiqServerApi::Json
