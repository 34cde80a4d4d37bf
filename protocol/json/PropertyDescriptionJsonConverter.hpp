#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/json/JsonSchema.hpp"
#include "protocol/common/PropertyDescription.hpp"

namespace LumiqServerApi::Json {

// The property-description list as an array of [number, text] pairs. The member
// names this converter itself, so it applies in every codec instance.
// Writing: [[1,"a"],[2,null]]; an absent list is null, an empty one [].
// Reading walks the value's tokens as a streaming reader would and fails with:
//   "Expected StartArray token for PropertyDescription deserialization" (not an array),
//   "Expected StartArray token for tuple item deserialization" (an element that is
//   not an array), the codec's conversion error (a first element that is not a whole
//   number from 0 to 2^64-1, a second that is neither a string nor null), and
//   "The converter 'LumiqServerApi.Json.PropertyDescriptionJsonConverter' read too
//   much or not enough." plus the path part (a pair with more than two elements).
// A null text in a pair reads as "".
struct PropertyDescriptionJsonConverter {
    using Value = std::shared_ptr<const Common::PropertyDescription>;

    static std::string_view TypeName() { return "LumiqServerApi.Json.PropertyDescriptionJsonConverter"; }
    static void Read(const Lumiq::Json::JsonValue& value, Value& out, Lumiq::Json::JsonReadContext& context);
    static void Write(Lumiq::Json::JsonWriter& writer, const Value& value,
                      const Lumiq::Json::JsonCodecOptions& options);
    static bool IsAbsent(const Value& value) { return !value; }
    // "[(1, One), (2, )]"
    static void AppendText(std::string& out, const Value& value);
};

}  // namespace LumiqServerApi::Json
