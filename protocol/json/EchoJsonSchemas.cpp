// Member tables of the echo messages and the error response, in written order.

#include "protocol/request/EchoCmdRequest.hpp"
#include "protocol/response/EchoCmdResponse.hpp"
#include "protocol/response/ErrorMessageResponse.hpp"

namespace LumiqServerApi {

using Lumiq::Json::ConstantField;
using Lumiq::Json::JsonFieldFlags;
using Lumiq::Json::JsonObjectSchema;
using Lumiq::Json::MemberField;

const JsonObjectSchema<Request::EchoCmdRequest::Fields>& Request::EchoCmdRequest::JsonSchema() {
    using F = Fields;
    static const JsonObjectSchema<F> schema(
        std::string(kFullName), std::string(kShortName), false,
        {
            MemberField<&F::CmdReqData>("CmdReqData", JsonFieldFlags::Required),
            ConstantField<F>("Type", kType),
            MemberField<&F::ClientId>("ClientId", JsonFieldFlags::Required),
            MemberField<&F::ClientSeqId>("ClientSeqId"),
            ConstantField<F>("Cmd", kCmd),
        });
    return schema;
}

const JsonObjectSchema<Response::EchoCmdResponse::Fields>& Response::EchoCmdResponse::JsonSchema() {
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
            MemberField<&F::CmdResData>("CmdResData", JsonFieldFlags::Required),
        });
    return schema;
}

const JsonObjectSchema<Response::ErrorMessageResponse::Fields>& Response::ErrorMessageResponse::JsonSchema() {
    using F = Fields;
    static const JsonObjectSchema<F> schema(
        std::string(kFullName), std::string(kShortName), true,
        {
            MemberField<&F::ClientId>("ClientId", JsonFieldFlags::Required),
            MemberField<&F::ErrNo>("ErrNo"),
            MemberField<&F::Error>("Error", JsonFieldFlags::Required),
            ConstantField<F>("Type", kType),
            MemberField<&F::ClientSeqId>("ClientSeqId"),
            MemberField<&F::Cmd>("Cmd"),
            ConstantField<F>("CmdResult", kCmdResult),
            MemberField<&F::Message>("Message", JsonFieldFlags::Required | JsonFieldFlags::Settable),
        });
    return schema;
}

}  // namespace LumiqServerApi
