#include "protocol/json/ICameraJsonConverter.hpp"

namespace LumiqServerApi::Json {

void ICameraJsonConverter::Read(const Lumiq::Json::JsonValue& value, Value& out,
                                Lumiq::Json::JsonReadContext& context) {
    if (value.IsNull()) {
        out.reset();
        return;
    }
    if (!context.Options().useConverters) {
        context.Fail("Deserialization of interface type LumiqServerApi.Abstraction.ICamera is not supported.",
                     value);
    }
    Common::Camera::Fields fields;
    Common::Camera::JsonSchema().Read(value, fields, context);
    out = std::make_shared<const Common::Camera>(fields);
}

void ICameraJsonConverter::Write(Lumiq::Json::JsonWriter& writer, const Value& value,
                                 const Lumiq::Json::JsonCodecOptions& options) {
    if (!value) {
        writer.Null();
        return;
    }
    Common::Camera::Fields fields{value->CameraId(), value->Invalidated(), value->ServiceId()};
    Common::Camera::JsonSchema().Write(writer, fields, options);
}

void ICameraJsonConverter::AppendText(std::string& out, const Value& value) {
    if (value) {
        out += Common::Camera::JsonSchema().TypeName();
    }
}

}  // namespace LumiqServerApi::Json
