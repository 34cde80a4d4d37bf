// Member tables of the capture commands, in written order.

#include "protocol/json/ICameraJsonConverter.hpp"
#include "protocol/json/NullableEnumAsEmptyStringConverter.hpp"
#include "protocol/request/LvPictureRequest.hpp"
#include "protocol/request/SetupUnhandledDirPathRequest.hpp"
#include "protocol/request/TakeCmdRequest.hpp"
#include "protocol/response/LvPictureResponse.hpp"
#include "protocol/response/SetupUnhandledDirPathResponse.hpp"
#include "protocol/response/TakeCmdResponse.hpp"

namespace LumiqServerApi {

using Lumiq::Json::ConstantField;
using Lumiq::Json::JsonFieldFlags;
using Lumiq::Json::JsonObjectSchema;
using Lumiq::Json::MemberField;

const JsonObjectSchema<Request::TakeCmdRequest::Fields>& Request::TakeCmdRequest::JsonSchema() {
    using F = Fields;
    static const JsonObjectSchema<F> schema(
        std::string(kFullName), std::string(kShortName), false,
        {
            MemberField<&F::Camera>("Camera", JsonFieldFlags::Required),
            MemberField<&F::Path>("Path"),
            MemberField<&F::File>("File"),
            MemberField<&F::ImageType,
                        Json::NullableEnumAsEmptyStringConverter<Abstraction::Enum::ImageTypeType>>(
                "ImageType"),
            MemberField<&F::ExpectedFileCount>("ExpectedFileCount"),
            ConstantField<F>("Type", kType),
            MemberField<&F::ClientId>("ClientId", JsonFieldFlags::Required),
            MemberField<&F::ClientSeqId>("ClientSeqId"),
            ConstantField<F>("Cmd", kCmd),
            MemberField<&F::CmdReqData>("CmdReqData", JsonFieldFlags::Required),
        });
    return schema;
}

const JsonObjectSchema<Request::LvPictureRequest::Fields>& Request::LvPictureRequest::JsonSchema() {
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
            MemberField<&F::Path>("Path"),
            MemberField<&F::File>("File"),
        });
    return schema;
}

const JsonObjectSchema<Request::SetupUnhandledDirPathRequest::Fields>&
Request::SetupUnhandledDirPathRequest::JsonSchema() {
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
            MemberField<&F::DirPath>("DirPath", JsonFieldFlags::Required),
        });
    return schema;
}

const JsonObjectSchema<Response::TakeCmdResponse::Fields>& Response::TakeCmdResponse::JsonSchema() {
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

const JsonObjectSchema<Response::LvPictureResponse::Fields>& Response::LvPictureResponse::JsonSchema() {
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

const JsonObjectSchema<Response::SetupUnhandledDirPathResponse::Fields>&
Response::SetupUnhandledDirPathResponse::JsonSchema() {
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
