// Member tables of the three forms of "set" and their answer, in written order.

#include "protocol/json/ICameraJsonConverter.hpp"
#include "protocol/request/SetFocusRequest.hpp"
#include "protocol/request/SetLvFocusRequest.hpp"
#include "protocol/request/SetLvPositionRequest.hpp"
#include "protocol/response/SetResponse.hpp"

namespace LumiqServerApi {

using Lumiq::Json::ConstantField;
using Lumiq::Json::JsonFieldFlags;
using Lumiq::Json::JsonObjectSchema;
using Lumiq::Json::MemberField;

const JsonObjectSchema<Request::SetFocusRequest::Fields>& Request::SetFocusRequest::JsonSchema() {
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
            ConstantField<F>("Key", kKey),
            ConstantField<F>("VStr", kVStr),
        });
    return schema;
}

const JsonObjectSchema<Request::SetLvFocusRequest::Fields>& Request::SetLvFocusRequest::JsonSchema() {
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
            ConstantField<F>("Key", kKey),
            ConstantField<F>("VStr", kVStr),
        });
    return schema;
}

const JsonObjectSchema<Request::SetLvPositionRequest::Fields>& Request::SetLvPositionRequest::JsonSchema() {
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
            ConstantField<F>("Key", kKey),
            MemberField<&F::VX1>("VX1", JsonFieldFlags::Required),
            MemberField<&F::VY1>("VY1", JsonFieldFlags::Required),
        });
    return schema;
}

const JsonObjectSchema<Response::SetResponse::Fields>& Response::SetResponse::JsonSchema() {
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

}  // namespace LumiqServerApi
