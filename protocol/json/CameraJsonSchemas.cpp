// Member tables of the camera identity and the camera description, in written order.

#include "protocol/common/Camera.hpp"
#include "protocol/common/CameraInfo.hpp"
#include "protocol/json/ICameraJsonConverter.hpp"

namespace LumiqServerApi {

using Lumiq::Json::JsonFieldFlags;
using Lumiq::Json::JsonObjectSchema;
using Lumiq::Json::MemberField;

const JsonObjectSchema<Common::Camera::Fields>& Common::Camera::JsonSchema() {
    using F = Fields;
    static const JsonObjectSchema<F> schema(
        "LumiqServerApi.Common.Camera", "Camera", false,
        {
            MemberField<&F::CameraId>("CameraId", JsonFieldFlags::Required),
            MemberField<&F::Invalidated>("Invalidated"),
            MemberField<&F::ServiceId>("ServiceId", JsonFieldFlags::Required),
        });
    return schema;
}

const JsonObjectSchema<Common::CameraInfo::Fields>& Common::CameraInfo::JsonSchema() {
    using F = Fields;
    constexpr JsonFieldFlags kRequired = JsonFieldFlags::Required;
    static const JsonObjectSchema<F> schema(
        "LumiqServerApi.Common.CameraInfo", "CameraInfo", true,
        {
            MemberField<&F::Camera>("Camera", kRequired | JsonFieldFlags::Settable),
            MemberField<&F::CameraBodyIdentification>("CameraBodyIdentification", kRequired),
            MemberField<&F::CameraDescription>("CameraDescription", kRequired),
            MemberField<&F::CameraPort>("CameraPort", kRequired),
            MemberField<&F::CameraState>("CameraState", kRequired),
            MemberField<&F::DeviceType>("DeviceType", kRequired),
            MemberField<&F::NextImageFile>("NextImageFile", kRequired),
            MemberField<&F::NextImagePath>("NextImagePath", kRequired),
            MemberField<&F::NextImageState>("NextImageState"),
        });
    return schema;
}

}  // namespace LumiqServerApi
