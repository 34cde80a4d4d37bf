// Member tables of the volume commands, in written order.

#include "protocol/json/ICameraJsonConverter.hpp"
#include "protocol/json/VolumeInfoListCodec.hpp"
#include "protocol/request/VolumeFormatRequest.hpp"
#include "protocol/request/VolumeListRequest.hpp"
#include "protocol/response/VolumeFormatResponse.hpp"
#include "protocol/response/VolumeInfo.hpp"
#include "protocol/response/VolumeListResponse.hpp"

namespace LumiqServerApi {

using Lumiq::Json::ConstantField;
using Lumiq::Json::JsonFieldFlags;
using Lumiq::Json::JsonObjectSchema;
using Lumiq::Json::MemberField;

const JsonObjectSchema<Request::VolumeListRequest::Fields>& Request::VolumeListRequest::JsonSchema() {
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

const JsonObjectSchema<Response::VolumeListResponse::Fields>& Response::VolumeListResponse::JsonSchema() {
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
            MemberField<&F::VolumeList, Json::VolumeInfoListCodec>("VolumeList", JsonFieldFlags::Required),
        });
    return schema;
}

const JsonObjectSchema<Request::VolumeFormatRequest::Fields>& Request::VolumeFormatRequest::JsonSchema() {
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
            MemberField<&F::VolumeName>("VolumeName", JsonFieldFlags::Required),
        });
    return schema;
}

const JsonObjectSchema<Response::VolumeFormatResponse::Fields>& Response::VolumeFormatResponse::JsonSchema() {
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

const JsonObjectSchema<Response::VolumeInfo::Fields>& Response::VolumeInfo::JsonSchema() {
    using F = Fields;
    static const JsonObjectSchema<F> schema(
        "LumiqServerApi.Response.VolumeInfo", "VolumeInfo", false,
        {
            MemberField<&F::Name>("Name", JsonFieldFlags::Required),
            MemberField<&F::Size>("Size", JsonFieldFlags::Required),
            MemberField<&F::FreeSpace>("FreeSpace", JsonFieldFlags::Required),
        });
    return schema;
}

}  // namespace LumiqServerApi
