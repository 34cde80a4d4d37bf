#include "photogrammetry/InputJson.hpp"

#include <fmt/format.h>

#include "base/json/JsonReader.hpp"
#include "base/json/JsonWriter.hpp"

namespace Meshfold {

namespace {

using Lumiq::Json::JsonReadException;
using Lumiq::Json::JsonValue;

[[noreturn]] void Refuse(std::string_view text, const JsonValue& at, const std::string& message,
                         std::string path) {
    Lumiq::Json::JsonTextPosition position = Lumiq::Json::JsonPositionOf(text, at.Offset());
    throw JsonReadException(message, position.line, position.bytePositionInLine, std::move(path));
}

std::optional<std::string> OptionalText(std::string_view text, const JsonValue& object, const char* key) {
    const JsonValue* value = object.Find(key);
    if (value == nullptr || value->IsNull()) {
        return std::nullopt;
    }
    if (!value->IsString()) {
        Refuse(text, *value, fmt::format("The value of {} is not a text.", key), std::string("$.") + key);
    }
    return value->GetString();
}

std::optional<bool> OptionalBool(std::string_view text, const JsonValue& object, const char* key) {
    const JsonValue* value = object.Find(key);
    if (value == nullptr || value->IsNull()) {
        return std::nullopt;
    }
    if (!value->IsBool()) {
        Refuse(text, *value, fmt::format("The value of {} is not true or false.", key),
               std::string("$.") + key);
    }
    return value->GetBool();
}

std::string Show(const std::optional<std::string>& value) {
    if (!value) {
        return "absent";
    }
    std::string quoted = "\"";
    for (char c : *value) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

void WriteField(Lumiq::Json::JsonWriter& writer, const char* key, const std::optional<std::string>& value) {
    if (value) {
        writer.Key(key);
        writer.String(*value);
    }
}

void WriteField(Lumiq::Json::JsonWriter& writer, const char* key, const std::optional<bool>& value) {
    if (value) {
        writer.Key(key);
        writer.Bool(*value);
    }
}

std::string Show(const std::optional<bool>& value) {
    if (!value) {
        return "absent";
    }
    return *value ? "true" : "false";
}

}  // namespace

InputJson InputJson::Decode(std::string_view utf8) {
    JsonValue root = Lumiq::Json::ParseJson(utf8);
    if (!root.IsObject()) {
        Refuse(utf8, root, "The request is not a JSON object.", "$");
    }
    InputJson request;
    std::optional<std::string> code = OptionalText(utf8, root, "code");
    if (!code) {
        Refuse(utf8, root, "The required key code is missing.", "$.code");
    }
    request.code = *code;
    request.inputFolder = OptionalText(utf8, root, "inputFolder");
    request.outputPath = OptionalText(utf8, root, "outputPath");
    request.detail = OptionalText(utf8, root, "detail");
    request.isObjectMaskingEnabled = OptionalBool(utf8, root, "isObjectMaskingEnabled");
    request.featureSensitivity = OptionalText(utf8, root, "featureSensitivity");
    request.sampleOrdering = OptionalText(utf8, root, "sampleOrdering");
    request.isCrossPlatform = OptionalBool(utf8, root, "isCrossPlatform");
    return request;
}

std::string InputJson::Describe() const {
    return fmt::format(
        "InputJson(code: {}, inputFolder: {}, outputPath: {}, detail: {}, isObjectMaskingEnabled: {}, "
        "featureSensitivity: {}, sampleOrdering: {}, isCrossPlatform: {})",
        Show(std::optional<std::string>(code)), Show(inputFolder), Show(outputPath), Show(detail),
        Show(isObjectMaskingEnabled), Show(featureSensitivity), Show(sampleOrdering), Show(isCrossPlatform));
}

void WriteJson(Lumiq::Json::JsonWriter& writer, const InputJson& record) {
    writer.StartObject();
    writer.Key("code");
    writer.String(record.code);
    WriteField(writer, "inputFolder", record.inputFolder);
    WriteField(writer, "outputPath", record.outputPath);
    WriteField(writer, "detail", record.detail);
    WriteField(writer, "isObjectMaskingEnabled", record.isObjectMaskingEnabled);
    WriteField(writer, "featureSensitivity", record.featureSensitivity);
    WriteField(writer, "sampleOrdering", record.sampleOrdering);
    WriteField(writer, "isCrossPlatform", record.isCrossPlatform);
    writer.EndObject();
}

std::string DescribeReadFailure(const std::exception& error) {
    if (const auto* read = dynamic_cast<const JsonReadException*>(&error)) {
        return fmt::format("{} (at {}, line {}, byte {})", read->what(), read->Path(), read->Line(),
                           read->BytePositionInLine());
    }
    return error.what();
}

}  // namespace Meshfold
