#include "protocol/json/IReadonlyCameraInfoJsonConverter.hpp"

namespace LumiqServerApi::Json {

void IReadonlyCameraInfoJsonConverter::Read(const Lumiq::Json::JsonValue& value, Value& out,
                                            Lumiq::Json::JsonReadContext& context) {
    if (value.IsNull()) {
        out.reset();
        return;
    }
    if (!context.Options().useConverters) {
        context.Fail(
            "Deserialization of interface type LumiqServerApi.Abstraction.IReadonlyCameraInfo is not "
            "supported.",
            value);
    }
    Common::CameraInfo::Fields fields;
    Common::CameraInfo::JsonSchema().Read(value, fields, context);
    out = std::make_shared<const Common::CameraInfo>(std::move(fields));
}

void IReadonlyCameraInfoJsonConverter::Write(Lumiq::Json::JsonWriter& writer, const Value& value,
                                             const Lumiq::Json::JsonCodecOptions& options) {
    if (!value) {
        writer.Null();
        return;
    }
    if (const auto* info = dynamic_cast<const Common::CameraInfo*>(value.get())) {
        Common::CameraInfo::JsonSchema().Write(writer, info->AllFields(), options);
        return;
    }
    // Another implementation: written from the interface's own members.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Common::CameraInfo::Fields fields{value->Camera(),
                                      value->CameraBodyIdentification(),
                                      value->CameraDescription(),
                                      value->CameraPort(),
                                      value->CameraState(),
                                      value->DeviceType(),
                                      value->NextImageFile(),
                                      value->NextImagePath(),
                                      value->NextImageState()};
#pragma GCC diagnostic pop
    Common::CameraInfo::JsonSchema().Write(writer, fields, options);
}

void IReadonlyCameraInfoJsonConverter::AppendText(std::string& out, const Value& value) {
    // A record shows its own text form; another implementation its type name.
    if (const auto* info = dynamic_cast<const Common::CameraInfo*>(value.get())) {
        out += info->ToString();
    } else if (value) {
        out += TypeName();
    }
}

}  // namespace LumiqServerApi::Json
