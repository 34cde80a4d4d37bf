#pragma once

#include <string>
#include <string_view>

#include "base/json/JsonCodec.hpp"
#include "base/json/JsonReader.hpp"
#include "base/json/JsonValue.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Json {

// An arbitrary JSON value kept unparsed into any record: request parameters,
// speed-test findings. Read as any JSON value, written back as its compact JSON
// (strings escaped like every other diagnostics text, numbers with their text as
// read). The default value is JSON null. Equality compares the compact texts.
class RawJson {
  public:
    RawJson() = default;
    explicit RawJson(Lumiq::Json::JsonValue value) : value_(std::move(value)) {}

    // Parses `text` strictly; throws Lumiq::Json::JsonReadException.
    static RawJson Parse(std::string_view text);

    const Lumiq::Json::JsonValue& Value() const { return value_; }
    Lumiq::Json::JsonKind Kind() const { return value_.Kind(); }

    std::string ToJsonText() const;

    bool operator==(const RawJson& other) const { return ToJsonText() == other.ToJsonText(); }

  private:
    Lumiq::Json::JsonValue value_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Json

template <>
struct Lumiq::Json::JsonCodec<Lumiqhost::Diagnostics::Contracts::Json::RawJson> {
    using Value = Lumiqhost::Diagnostics::Contracts::Json::RawJson;
    static std::string_view TypeName() { return "JsonValue"; }
    static void Read(const JsonValue& value, Value& out, JsonReadContext&) { out = Value(value); }
    static void Write(JsonWriter& writer, const Value& value, const JsonCodecOptions&) {
        writer.Value(value.Value());
    }
    static bool IsAbsent(const Value&) { return false; }
    static void AppendText(std::string& out, const Value& value) { out += value.ToJsonText(); }
};
