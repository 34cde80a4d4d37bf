// Member tables of the power-zoom commands, in written order.

#include "protocol/json/ICameraJsonConverter.hpp"
#include "protocol/request/PowerZoomDriveRequest.hpp"
#include "protocol/request/PowerZoomIsEnabledRequest.hpp"
#include "protocol/request/PowerZoomPositionRequest.hpp"
#include "protocol/response/PowerZoomDriveResponse.hpp"
#include "protocol/response/PowerZoomIsEnabledResponse.hpp"
#include "protocol/response/PowerZoomPositionResponse.hpp"

namespace LumiqServerApi {

using Lumiq::Json::ConstantField;
using Lumiq::Json::JsonFieldFlags;
using Lumiq::Json::JsonObjectSchema;
using Lumiq::Json::MemberField;

const JsonObjectSchema<Request::PowerZoomDriveRequest::Fields>& Request::PowerZoomDriveRequest::JsonSchema() {
    using F = Fields;
    static const JsonObjectSchema<F> schema(
        std::string(kFullName), std::string(kShortName), false,
        {
            ConstantField<F>("Type", kType),
            MemberField<&F::ClientId>("ClientId", JsonFieldFlags::Required),
            MemberField<&F::ClientSeqId>("ClientSeqId"),
            ConstantField<F>("Cmd", kCmd),
            MemberField<&F::CmdReqData>("CmdReqData", JsonFieldFlags::Required),
            MemberField<&F::Camera>("Camera", JsonFieldFlags::Required),
            MemberField<&F::PowerZoomDrive>("PowerZoomDrive", JsonFieldFlags::Required),
        });
    return schema;
}

const JsonObjectSchema<Response::PowerZoomDriveResponse::Fields>&
Response::PowerZoomDriveResponse::JsonSchema() {
    using F = Fields;
    static const JsonObjectSchema<F> schema(
        std::string(kFullName), std::string(kShortName), true,
        {
            ConstantField<F>("Type", kType),
            MemberField<&F::ClientId>("ClientId", JsonFieldFlags::Required),
            MemberField<&F::ClientSeqId>("ClientSeqId"),
            ConstantField<F>("Cmd", kCmd),
            MemberField<&F::CmdResult>("CmdResult", JsonFieldFlags::Required),
            MemberField<&F::Message>("Message", JsonFieldFlags::Required),
            MemberField<&F::CmdResData>("CmdResData", JsonFieldFlags::Required),
        });
    return schema;
}

const JsonObjectSchema<Request::PowerZoomIsEnabledRequest::Fields>&
Request::PowerZoomIsEnabledRequest::JsonSchema() {
    using F = Fields;
    static const JsonObjectSchema<F> schema(
        std::string(kFullName), std::string(kShortName), false,
        {
            ConstantField<F>("Type", kType),
            MemberField<&F::ClientId>("ClientId", JsonFieldFlags::Required),
            MemberField<&F::ClientSeqId>("ClientSeqId"),
            ConstantField<F>("Cmd", kCmd),
            MemberField<&F::CmdReqData>("CmdReqData", JsonFieldFlags::Required),
            MemberField<&F::Camera>("Camera", JsonFieldFlags::Required),
        });
    return schema;
}

const JsonObjectSchema<Response::PowerZoomIsEnabledResponse::Fields>&
Response::PowerZoomIsEnabledResponse::JsonSchema() {
    using F = Fields;
    static const JsonObjectSchema<F> schema(
        std::string(kFullName), std::string(kShortName), true,
        {
            ConstantField<F>("Type", kType),
            MemberField<&F::ClientId>("ClientId", JsonFieldFlags::Required),
            MemberField<&F::ClientSeqId>("ClientSeqId"),
            ConstantField<F>("Cmd", kCmd),
            MemberField<&F::CmdResult>("CmdResult", JsonFieldFlags::Required),
            MemberField<&F::Message>("Message", JsonFieldFlags::Required),
            MemberField<&F::CmdResData>("CmdResData", JsonFieldFlags::Required),
            MemberField<&F::IsEnabled>("IsEnabled", JsonFieldFlags::Required),
        });
    return schema;
}

const JsonObjectSchema<Request::PowerZoomPositionRequest::Fields>&
Request::PowerZoomPositionRequest::JsonSchema() {
    using F = Fields;
    static const JsonObjectSchema<F> schema(
        std::string(kFullName), std::string(kShortName), false,
        {
            ConstantField<F>("Type", kType),
            MemberField<&F::ClientId>("ClientId", JsonFieldFlags::Required),
            MemberField<&F::ClientSeqId>("ClientSeqId"),
            ConstantField<F>("Cmd", kCmd),
            MemberField<&F::CmdReqData>("CmdReqData", JsonFieldFlags::Required),
            MemberField<&F::Camera>("Camera", JsonFieldFlags::Required),
        });
    return schema;
}

const JsonObjectSchema<Response::PowerZoomPositionResponse::Fields>&
Response::PowerZoomPositionResponse::JsonSchema() {
    using F = Fields;
    static const JsonObjectSchema<F> schema(
        std::string(kFullName), std::string(kShortName), true,
        {
            ConstantField<F>("Type", kType),
            MemberField<&F::ClientId>("ClientId", JsonFieldFlags::Required),
            MemberField<&F::ClientSeqId>("ClientSeqId"),
            ConstantField<F>("Cmd", kCmd),
            MemberField<&F::CmdResult>("CmdResult", JsonFieldFlags::Required),
            MemberField<&F::Message>("Message", JsonFieldFlags::Required),
            MemberField<&F::CmdResData>("CmdResData", JsonFieldFlags::Required),
            MemberField<&F::PowerZoomMinPosition>("PowerZoomMinPosition", JsonFieldFlags::Required),
            MemberField<&F::PowerZoomMaxPosition>("PowerZoomMaxPosition", JsonFieldFlags::Required),
            MemberField<&F::PowerZoomCurPosition>("PowerZoomCurPosition", JsonFieldFlags::Required),
        });
    return schema;
}

}  // namespace LumiqServerApi
