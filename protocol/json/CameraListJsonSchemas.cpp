// Member tables of the camera list commands, in written order.

#include "protocol/json/CameraInfoListCodec.hpp"
#include "protocol/request/InfoCmdRequest.hpp"
#include "protocol/request/RescanCmdRequest.hpp"
#include "protocol/response/InfoCmdResponse.hpp"
#include "protocol/response/RescanCmdResponse.hpp"

namespace LumiqServerApi {

using Lumiq::Json::ConstantField;
using Lumiq::Json::JsonFieldFlags;
using Lumiq::Json::JsonObjectSchema;
using Lumiq::Json::MemberField;

const JsonObjectSchema<Request::RescanCmdRequest::Fields>& Request::RescanCmdRequest::JsonSchema() {
    using F = Fields;
    static const JsonObjectSchema<F> schema(
        std::string(kFullName), std::string(kShortName), false,
        {
            ConstantField<F>("Type", kType),
            MemberField<&F::ClientId>("ClientId", JsonFieldFlags::Required),
            MemberField<&F::ClientSeqId>("ClientSeqId"),
            ConstantField<F>("Cmd", kCmd),
            MemberField<&F::CmdReqData>("CmdReqData", JsonFieldFlags::Required),
        });
    return schema;
}

const JsonObjectSchema<Response::RescanCmdResponse::Fields>& Response::RescanCmdResponse::JsonSchema() {
    using F = Fields;
    static const JsonObjectSchema<F> schema(
        std::string(kFullName), std::string(kShortName), true,
        {
            ConstantField<F>("Type", kType),
            MemberField<&F::ClientId>("ClientId", JsonFieldFlags::Required),
            MemberField<&F::ClientSeqId>("ClientSeqId"),
            ConstantField<F>("Cmd", kCmd),
            MemberField<&F::CmdResult>("CmdResult"),
            MemberField<&F::Message>("Message", JsonFieldFlags::Required),
            MemberField<&F::CameraInfo, Json::CameraInfoListCodec>("CameraInfo", JsonFieldFlags::Required),
        });
    return schema;
}

const JsonObjectSchema<Request::InfoCmdRequest::Fields>& Request::InfoCmdRequest::JsonSchema() {
    using F = Fields;
    static const JsonObjectSchema<F> schema(
        std::string(kFullName), std::string(kShortName), false,
        {
            ConstantField<F>("Type", kType),
            MemberField<&F::ClientId>("ClientId", JsonFieldFlags::Required),
            MemberField<&F::ClientSeqId>("ClientSeqId"),
            ConstantField<F>("Cmd", kCmd),
            MemberField<&F::CmdReqData>("CmdReqData", JsonFieldFlags::Required),
        });
    return schema;
}

const JsonObjectSchema<Response::InfoCmdResponse::Fields>& Response::InfoCmdResponse::JsonSchema() {
    using F = Fields;
    static const JsonObjectSchema<F> schema(
        std::string(kFullName), std::string(kShortName), true,
        {
            ConstantField<F>("Type", kType),
            MemberField<&F::ClientId>("ClientId", JsonFieldFlags::Required),
            MemberField<&F::ClientSeqId>("ClientSeqId"),
            ConstantField<F>("Cmd", kCmd),
            MemberField<&F::CmdResult>("CmdResult"),
            MemberField<&F::Message>("Message", JsonFieldFlags::Required),
            MemberField<&F::CameraInfo, Json::CameraInfoListCodec>("CameraInfo", JsonFieldFlags::Required),
        });
    return schema;
}

}  // namespace LumiqServerApi
