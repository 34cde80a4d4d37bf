#include "protocol/notification/CameraRemovedNotification.hpp"

namespace LumiqServerApi::Notification {

std::string CameraRemovedNotification::ToString() const {
    using Lumiq::Json::JsonCodec;
    std::string out = "CameraRemovedNotification { Type = ";
    JsonCodec<Abstraction::Enum::MessageType>::AppendText(out, kType);
    out += ", Cmd = ";
    JsonCodec<Abstraction::Enum::CmdType>::AppendText(out, kCmd);
    out += ", Notification = ";
    JsonCodec<Abstraction::Enum::NotificationType>::AppendText(out, kNotification);
    out += ", ClientId = ";
    out += fields_.ClientId.value_or("");
    out += ", ClientSeqId = " + std::to_string(kClientSeqId);
    out += ", ServerSeqId = " + std::to_string(fields_.ServerSeqId);
    out += ", CameraId = " + std::to_string(fields_.CameraId);
    out += ", ServiceId = " + std::to_string(fields_.ServiceId);
    out += ", CameraBodyIdentification = ";
    out += fields_.CameraBodyIdentification.value_or("");
    out += ", Reason = ";
    out += fields_.Reason.value_or("");
    out += " }";
    return out;
}

}  // namespace LumiqServerApi::Notification
