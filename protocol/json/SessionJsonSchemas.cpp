// Member tables of the camera session and live-view commands, in written order.

#include "protocol/json/ICameraJsonConverter.hpp"
#include "protocol/request/CloseCmdRequest.hpp"
#include "protocol/request/LvCloseRequest.hpp"
#include "protocol/request/LvOpenRequest.hpp"
#include "protocol/request/OpenCmdRequest.hpp"
#include "protocol/response/CloseCmdResponse.hpp"
#include "protocol/response/LvCloseResponse.hpp"
#include "protocol/response/LvOpenResponse.hpp"
#include "protocol/response/OpenCmdResponse.hpp"

namespace LumiqServerApi {

using Lumiq::Json::ConstantField;
using Lumiq::Json::JsonFieldFlags;
using Lumiq::Json::JsonObjectSchema;
using Lumiq::Json::MemberField;

const JsonObjectSchema<Request::OpenCmdRequest::Fields>& Request::OpenCmdRequest::JsonSchema() {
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

const JsonObjectSchema<Response::OpenCmdResponse::Fields>& Response::OpenCmdResponse::JsonSchema() {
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

const JsonObjectSchema<Request::CloseCmdRequest::Fields>& Request::CloseCmdRequest::JsonSchema() {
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

const JsonObjectSchema<Response::CloseCmdResponse::Fields>& Response::CloseCmdResponse::JsonSchema() {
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

const JsonObjectSchema<Request::LvOpenRequest::Fields>& Request::LvOpenRequest::JsonSchema() {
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

const JsonObjectSchema<Response::LvOpenResponse::Fields>& Response::LvOpenResponse::JsonSchema() {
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

const JsonObjectSchema<Request::LvCloseRequest::Fields>& Request::LvCloseRequest::JsonSchema() {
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

const JsonObjectSchema<Response::LvCloseResponse::Fields>& Response::LvCloseResponse::JsonSchema() {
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
