#include "photogrammetry/OutputJson.hpp"

#include <utility>

#include "base/json/JsonReader.hpp"

namespace Meshfold {

namespace {

const std::string& RequiredText(const Lumiq::Json::JsonValue& object, const char* key) {
    const Lumiq::Json::JsonValue* value = object.Find(key);
    if (value == nullptr || !value->IsString()) {
        std::string message = value == nullptr ? std::string("The required key ") + key + " is missing."
                                               : std::string("The value of ") + key + " is not a text.";
        throw Lumiq::Json::JsonReadException(message, 0, value == nullptr ? object.Offset() : value->Offset(),
                                             std::string("$.") + key);
    }
    return value->GetString();
}

}  // namespace

ErrorJson ErrorJson::Read(const Lumiq::Json::JsonValue& value) {
    if (!value.IsObject()) {
        throw Lumiq::Json::JsonReadException("The JSON value is not an object.", 0, value.Offset(), "$");
    }
    ErrorJson record;
    record.code = RequiredText(value, "code");
    record.errorCode = RequiredText(value, "errorCode");
    record.errorMessage = RequiredText(value, "errorMessage");
    return record;
}

OneKeyJson CodeReply(std::string code) {
    return OneKeyJson{{"code", std::move(code)}};
}

void WriteJson(Lumiq::Json::JsonWriter& writer, const ErrorJson& record) {
    writer.StartObject();
    writer.Key("code");
    writer.String(record.code);
    writer.Key("errorCode");
    writer.String(record.errorCode);
    writer.Key("errorMessage");
    writer.String(record.errorMessage);
    writer.EndObject();
}

void WriteJson(Lumiq::Json::JsonWriter& writer, const DoubleJson& record) {
    writer.StartObject();
    writer.Key("code");
    writer.String(record.code);
    writer.Key("value");
    writer.Double(record.value);
    writer.EndObject();
}

void WriteJson(Lumiq::Json::JsonWriter& writer, const IntJson& record) {
    writer.StartObject();
    writer.Key("code");
    writer.String(record.code);
    writer.Key("value");
    writer.Int64(record.value);
    writer.EndObject();
}

void WriteJson(Lumiq::Json::JsonWriter& writer, const InvalidSampleJson& record) {
    writer.StartObject();
    writer.Key("code");
    writer.String(record.code);
    writer.Key("sampleId");
    writer.String(record.sampleId);
    writer.Key("reason");
    writer.String(record.reason);
    writer.EndObject();
}

void WriteJson(Lumiq::Json::JsonWriter& writer, const RequestProgressInfoJson& record) {
    writer.StartObject();
    writer.Key("code");
    writer.String(record.code);
    writer.Key("info");
    writer.String(record.info);
    writer.EndObject();
}

void WriteJson(Lumiq::Json::JsonWriter& writer, const OneKeyJson& record) {
    writer.StartObject();
    for (const auto& [key, value] : record) {
        writer.Key(key);
        writer.String(value);
    }
    writer.EndObject();
}

}  // namespace Meshfold
