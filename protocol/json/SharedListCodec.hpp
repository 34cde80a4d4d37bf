#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/JsonSchema.hpp"

namespace LumiqServerApi::Json {

// A read-only collection held by shared pointer, so that null is the absent
// collection and two messages holding one list share it (records compare such a
// member by identity). Reading: null gives no collection, an array a new list
// with each element read by its own codec, any other token fails. Writing: null,
// or an array of the elements in order.
template <class V>
struct SharedListCodec {
    using Value = std::shared_ptr<const std::vector<V>>;

    static std::string_view TypeName() { return "IReadOnlyCollection"; }

    static void Read(const Lumiq::Json::JsonValue& value, Value& out, Lumiq::Json::JsonReadContext& context) {
        if (value.IsNull()) {
            out.reset();
            return;
        }
        if (!value.IsArray()) {
            context.FailConversion(value, TypeName());
        }
        auto list = std::make_shared<std::vector<V>>();
        Lumiq::Json::JsonCodec<std::vector<V>>::Read(value, *list, context);
        out = std::move(list);
    }

    static void Write(Lumiq::Json::JsonWriter& writer, const Value& value,
                      const Lumiq::Json::JsonCodecOptions& options) {
        if (!value) {
            writer.Null();
            return;
        }
        Lumiq::Json::JsonCodec<std::vector<V>>::Write(writer, *value, options);
    }

    static bool IsAbsent(const Value& value) { return !value; }

    static void AppendText(std::string& out, const Value& value) {
        if (value) {
            Lumiq::Json::JsonCodec<std::vector<V>>::AppendText(out, *value);
        }
    }
};

}  // namespace LumiqServerApi::Json
