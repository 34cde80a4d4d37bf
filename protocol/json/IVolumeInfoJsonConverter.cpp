#include "protocol/json/IVolumeInfoJsonConverter.hpp"

#include <typeinfo>

namespace LumiqServerApi::Json {

void IVolumeInfoJsonConverter::Read(const Lumiq::Json::JsonValue& value, Value& out,
                                    Lumiq::Json::JsonReadContext& context) {
    if (value.IsNull()) {
        out.reset();
        return;
    }
    if (!context.Options().useConverters) {
        context.Fail(
            "Deserialization of interface type LumiqServerApi.Abstraction.Response.IVolumeInfo is not "
            "supported.",
            value);
    }
    Response::VolumeInfo::Fields fields;
    Response::VolumeInfo::JsonSchema().Read(value, fields, context);
    out = std::make_shared<const Response::VolumeInfo>(std::move(fields));
}

void IVolumeInfoJsonConverter::Write(Lumiq::Json::JsonWriter& writer, const Value& value,
                                     const Lumiq::Json::JsonCodecOptions& options) {
    if (!value) {
        writer.Null();
        return;
    }
    if (!options.useConverters) {
        Response::VolumeInfo::Fields fields{value->Name(), value->Size(), value->FreeSpace()};
        Response::VolumeInfo::JsonSchema().Write(writer, fields, options);
        return;
    }
    const Abstraction::Response::IVolumeInfo& volume = *value;
    if (typeid(volume) != typeid(Response::VolumeInfo)) {
        throw Lumiq::Json::JsonWriteException(std::string("Unable to cast object of type '") +
                                              typeid(volume).name() +
                                              "' to type 'LumiqServerApi.Response.VolumeInfo'.");
    }
    Response::VolumeInfo::JsonSchema().Write(
        writer, static_cast<const Response::VolumeInfo&>(*value).AllFields(), options);
}

void IVolumeInfoJsonConverter::AppendText(std::string& out, const Value& value) {
    if (value) {
        out += Response::VolumeInfo::JsonSchema().TypeName();
    }
}

}  // namespace LumiqServerApi::Json
