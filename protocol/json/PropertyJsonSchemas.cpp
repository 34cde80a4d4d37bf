// Member tables of the property commands, in written order.

#include "protocol/common/PropertyValue.hpp"
#include "protocol/json/ICameraJsonConverter.hpp"
#include "protocol/json/IPropertyValueJsonConverter.hpp"
#include "protocol/json/PropertyDescriptionJsonConverter.hpp"
#include "protocol/json/PropertyIdTypeJsonConverter.hpp"
#include "protocol/request/PropertyDescRequest.hpp"
#include "protocol/request/PropertyGetRequest.hpp"
#include "protocol/request/PropertySetRequest.hpp"
#include "protocol/response/PropertyDescResponse.hpp"
#include "protocol/response/PropertyGetResponse.hpp"
#include "protocol/response/PropertySetResponse.hpp"

namespace LumiqServerApi {

using Lumiq::Json::ConstantField;
using Lumiq::Json::JsonFieldFlags;
using Lumiq::Json::JsonObjectSchema;
using Lumiq::Json::MemberField;

const JsonObjectSchema<Request::PropertyGetRequest::Fields>& Request::PropertyGetRequest::JsonSchema() {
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
            MemberField<&F::PropertyId>("PropertyId", JsonFieldFlags::Required),
        });
    return schema;
}

const JsonObjectSchema<Request::PropertySetRequest::Fields>& Request::PropertySetRequest::JsonSchema() {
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
            MemberField<&F::PropertyId>("PropertyId", JsonFieldFlags::Required),
            MemberField<&F::PropertyValue>("PropertyValue", JsonFieldFlags::Required),
        });
    return schema;
}

const JsonObjectSchema<Request::PropertyDescRequest::Fields>& Request::PropertyDescRequest::JsonSchema() {
    using F = Fields;
    static const JsonObjectSchema<F> schema(
        std::string(kFullName), std::string(kShortName), false,
        {
            MemberField<&F::Camera>("Camera", JsonFieldFlags::Required),
            MemberField<&F::PropertyId>("PropertyId", JsonFieldFlags::Required),
            ConstantField<F>("Type", kType),
            MemberField<&F::ClientId>("ClientId", JsonFieldFlags::Required),
            MemberField<&F::ClientSeqId>("ClientSeqId"),
            ConstantField<F>("Cmd", kCmd),
            MemberField<&F::CmdReqData>("CmdReqData", JsonFieldFlags::Required),
        });
    return schema;
}

const JsonObjectSchema<Response::PropertyGetResponse::Fields>& Response::PropertyGetResponse::JsonSchema() {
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
            MemberField<&F::PropertyValue>("PropertyValue"),
        });
    return schema;
}

const JsonObjectSchema<Response::PropertySetResponse::Fields>& Response::PropertySetResponse::JsonSchema() {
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

const JsonObjectSchema<Response::PropertyDescResponse::Fields>& Response::PropertyDescResponse::JsonSchema() {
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
            MemberField<&F::PropertyDescription, Json::PropertyDescriptionJsonConverter>(
                "PropertyDescription", JsonFieldFlags::Required),
        });
    return schema;
}

const JsonObjectSchema<Common::PropertyValue::Fields>& Common::PropertyValue::JsonSchema() {
    using F = Fields;
    static const JsonObjectSchema<F> schema("LumiqServerApi.Common.PropertyValue", "PropertyValue", true,
                                            {
                                                MemberField<&F::ValueInt>("ValueInt"),
                                                MemberField<&F::ValueStr>("ValueStr"),
                                                MemberField<&F::IsValueIntSet>("isValueIntSet"),
                                                MemberField<&F::IsValueStrSet>("isValueStrSet"),
                                            });
    return schema;
}

}  // namespace LumiqServerApi
