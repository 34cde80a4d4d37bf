// Member tables of the notifications switch, in written order.

#include "protocol/json/SharedListCodec.hpp"
#include "protocol/notification/CameraRemovedNotification.hpp"
#include "protocol/request/NotificationsCmdRequest.hpp"
#include "protocol/response/NotificationsCmdResponse.hpp"

namespace LumiqServerApi {

using Lumiq::Json::ConstantField;
using Lumiq::Json::JsonFieldFlags;
using Lumiq::Json::JsonObjectSchema;
using Lumiq::Json::MemberField;

const JsonObjectSchema<Request::NotificationsCmdRequest::Fields>&
Request::NotificationsCmdRequest::JsonSchema() {
    using F = Fields;
    static const JsonObjectSchema<F> schema(
        std::string(kFullName), std::string(kShortName), false,
        {
            ConstantField<F>("Type", kType),
            MemberField<&F::ClientId>("ClientId", JsonFieldFlags::Required),
            MemberField<&F::ClientSeqId>("ClientSeqId"),
            ConstantField<F>("Cmd", kCmd),
            MemberField<&F::CmdReqData>("CmdReqData", JsonFieldFlags::Required),
            MemberField<&F::Enabled>("Enabled", JsonFieldFlags::Required),
        });
    return schema;
}

const JsonObjectSchema<Response::NotificationsCmdResponse::Fields>&
Response::NotificationsCmdResponse::JsonSchema() {
    using F = Fields;
    static const JsonObjectSchema<F> schema(
        std::string(kFullName), std::string(kShortName), false,
        {
            ConstantField<F>("Type", kType),
            MemberField<&F::ClientId>("ClientId", JsonFieldFlags::Required),
            MemberField<&F::ClientSeqId>("ClientSeqId"),
            ConstantField<F>("Cmd", kCmd),
            MemberField<&F::CmdResult>("CmdResult"),
            MemberField<&F::Message>("Message", JsonFieldFlags::Required),
            MemberField<&F::Enabled>("Enabled", JsonFieldFlags::Required),
            MemberField<&F::SupportedNotifications,
                        Json::SharedListCodec<Abstraction::Enum::NotificationType>>("SupportedNotifications",
                                                                                    JsonFieldFlags::Required),
        });
    return schema;
}

// The concrete type's own members first, then the base members; Notification,
// declared by both, once, in the concrete type's place.
const JsonObjectSchema<Notification::CameraRemovedNotification::Fields>&
Notification::CameraRemovedNotification::JsonSchema() {
    using F = Fields;
    static const JsonObjectSchema<F> schema(
        std::string(kFullName), std::string(kShortName), true,
        {
            ConstantField<F>("Notification", kNotification),
            MemberField<&F::CameraId>("CameraId", JsonFieldFlags::Required),
            MemberField<&F::ServiceId>("ServiceId", JsonFieldFlags::Required),
            MemberField<&F::CameraBodyIdentification>("CameraBodyIdentification", JsonFieldFlags::Required),
            MemberField<&F::Reason>("Reason", JsonFieldFlags::Required),
            ConstantField<F>("Type", kType),
            ConstantField<F>("Cmd", kCmd),
            MemberField<&F::ClientId>("ClientId"),
            ConstantField<F>("ClientSeqId", kClientSeqId),
            MemberField<&F::ServerSeqId>("ServerSeqId"),
        });
    return schema;
}

}  // namespace LumiqServerApi
