#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/json/JsonSchema.hpp"
#include "protocol/abstraction/IPropertyValue.hpp"
#include "protocol/common/PropertyValue.hpp"

namespace LumiqServerApi::Json {

// A member declared as IPropertyValue travels as the PropertyValue object behind
// it: read into a new PropertyValue, written with PropertyValue's table (another
// implementation is written from the interface's four members). Null is the absent
// value. Without converters the value is still written but cannot be read.
struct IPropertyValueJsonConverter {
    using Value = std::shared_ptr<const Abstraction::IPropertyValue>;

    static std::string_view TypeName() { return "LumiqServerApi.Abstraction.IPropertyValue"; }
    static void Read(const Lumiq::Json::JsonValue& value, Value& out, Lumiq::Json::JsonReadContext& context);
    static void Write(Lumiq::Json::JsonWriter& writer, const Value& value,
                      const Lumiq::Json::JsonCodecOptions& options);
    static bool IsAbsent(const Value& value) { return !value; }
    // The value's own text form.
    static void AppendText(std::string& out, const Value& value);
};

}  // namespace LumiqServerApi::Json

template <>
struct Lumiq::Json::JsonCodec<std::shared_ptr<const LumiqServerApi::Abstraction::IPropertyValue>>
    : LumiqServerApi::Json::IPropertyValueJsonConverter {};
