#pragma once
// The reply records. Every key is always written, in the order of the fields.
#include <cstdint>
#include <map>
#include <string>

#include "base/json/JsonValue.hpp"
#include "base/json/JsonWriter.hpp"

namespace Meshfold {

struct ErrorJson {
    std::string code = "error";
    std::string errorCode;
    std::string errorMessage;

    // Reads the three keys (all required, all texts); throws Lumiq::Json::JsonReadException.
    static ErrorJson Read(const Lumiq::Json::JsonValue& value);
};

struct DoubleJson {
    std::string code;
    double value = 0;
};

struct IntJson {
    std::string code;
    std::int64_t value = 0;
};

struct InvalidSampleJson {
    std::string code = "invalidSample";
    std::string sampleId;  // the engine's integer id in decimal
    std::string reason;
};

struct RequestProgressInfoJson {
    std::string code = "requestProgressInfo";
    std::string info;
};

// A reply whose only key is "code".
using OneKeyJson = std::map<std::string, std::string>;
OneKeyJson CodeReply(std::string code);

void WriteJson(Lumiq::Json::JsonWriter& writer, const ErrorJson& record);
void WriteJson(Lumiq::Json::JsonWriter& writer, const DoubleJson& record);
void WriteJson(Lumiq::Json::JsonWriter& writer, const IntJson& record);
void WriteJson(Lumiq::Json::JsonWriter& writer, const InvalidSampleJson& record);
void WriteJson(Lumiq::Json::JsonWriter& writer, const RequestProgressInfoJson& record);
void WriteJson(Lumiq::Json::JsonWriter& writer, const OneKeyJson& record);

}  // namespace Meshfold
