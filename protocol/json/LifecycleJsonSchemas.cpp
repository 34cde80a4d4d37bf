// Member tables of the server lifecycle commands, in written order.

#include "protocol/request/CamServerVersionRequest.hpp"
#include "protocol/request/QuitCmdRequest.hpp"
#include "protocol/request/StartCmdRequest.hpp"
#include "protocol/request/StopCmdRequest.hpp"
#include "protocol/response/CamServerVersionResponse.hpp"
#include "protocol/response/QuitCmdResponse.hpp"
#include "protocol/response/StartCmdResponse.hpp"
#include "protocol/response/StopCmdResponse.hpp"

namespace LumiqServerApi {

using Lumiq::Json::ConstantField;
using Lumiq::Json::JsonFieldFlags;
using Lumiq::Json::JsonObjectSchema;
using Lumiq::Json::MemberField;

const JsonObjectSchema<Request::CamServerVersionRequest::Fields>&
Request::CamServerVersionRequest::JsonSchema() {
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

const JsonObjectSchema<Request::StartCmdRequest::Fields>& Request::StartCmdRequest::JsonSchema() {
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

const JsonObjectSchema<Request::StopCmdRequest::Fields>& Request::StopCmdRequest::JsonSchema() {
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

const JsonObjectSchema<Request::QuitCmdRequest::Fields>& Request::QuitCmdRequest::JsonSchema() {
    using F = Fields;
    static const JsonObjectSchema<F> schema(
        std::string(kFullName), std::string(kShortName), false,
        {
            ConstantField<F>("Type", kType),
            MemberField<&F::ClientId>("ClientId", JsonFieldFlags::Required),
            MemberField<&F::ClientSeqId>("ClientSeqId"),
            MemberField<&F::CmdReqData>("CmdReqData", JsonFieldFlags::Required),
            ConstantField<F>("Cmd", kCmd),
        });
    return schema;
}

const JsonObjectSchema<Response::CamServerVersionResponse::Fields>&
Response::CamServerVersionResponse::JsonSchema() {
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
            MemberField<&F::GitBranch>("GitBranch", JsonFieldFlags::Required),
            MemberField<&F::GitDate>("GitDate", JsonFieldFlags::Required),
            MemberField<&F::GitTagVersion>("GitTagVersion", JsonFieldFlags::Required),
            MemberField<&F::Version>("Version"),
            MemberField<&F::GitSha>("GitSha"),
            MemberField<&F::EdsdkVersion>("EdsdkVersion"),
        });
    return schema;
}

const JsonObjectSchema<Response::StartCmdResponse::Fields>& Response::StartCmdResponse::JsonSchema() {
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
            MemberField<&F::CmdResData>("CmdResData", JsonFieldFlags::Required),
        });
    return schema;
}

const JsonObjectSchema<Response::StopCmdResponse::Fields>& Response::StopCmdResponse::JsonSchema() {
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
            MemberField<&F::CmdResData>("CmdResData", JsonFieldFlags::Required),
        });
    return schema;
}

const JsonObjectSchema<Response::QuitCmdResponse::Fields>& Response::QuitCmdResponse::JsonSchema() {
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

}  // namespace LumiqServerApi
