#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/json/JsonReadContext.hpp"
#include "base/json/JsonValue.hpp"
#include "base/json/JsonWriter.hpp"

namespace Lumiq::Json {

// How one C++ value type travels as JSON. A specialisation provides:
//   static std::string_view TypeName();       name used in conversion errors
//   static void Read(const JsonValue&, V& out, JsonReadContext&);  throws JsonReadException
//   static void Write(JsonWriter&, const V&, const JsonCodecOptions&);
//   static bool IsAbsent(const V&);           true for the value written as null
//   static void AppendText(std::string&, const V&);   the value in a record's text form
// This header covers bool, the integer kinds, double, texts, optionals and vectors;
// JsonEnum.hpp covers enumerations and JsonSchema.hpp object types.
template <class V>
struct JsonCodec;

template <>
struct JsonCodec<bool> {
    static std::string_view TypeName() { return "Boolean"; }
    static void Read(const JsonValue& value, bool& out, JsonReadContext& context) {
        if (!value.IsBool()) {
            context.FailConversion(value, TypeName());
        }
        out = value.GetBool();
    }
    static void Write(JsonWriter& writer, bool value, const JsonCodecOptions&) { writer.Bool(value); }
    static bool IsAbsent(bool) { return false; }
    static void AppendText(std::string& out, bool value) { out += value ? "True" : "False"; }
};

namespace Detail {

template <class I>
constexpr std::string_view IntegerTypeName() {
    constexpr bool s = std::numeric_limits<I>::is_signed;
    switch (sizeof(I)) {
        case 1:
            return s ? "SByte" : "Byte";
        case 2:
            return s ? "Int16" : "UInt16";
        case 4:
            return s ? "Int32" : "UInt32";
        default:
            return s ? "Int64" : "UInt64";
    }
}

template <class I>
std::optional<I> ReadInteger(const JsonValue& value) {
    if constexpr (std::numeric_limits<I>::is_signed) {
        auto v = value.TryGetInt64();
        if (!v || *v < std::numeric_limits<I>::min() || *v > std::numeric_limits<I>::max()) {
            return std::nullopt;
        }
        return static_cast<I>(*v);
    } else {
        auto v = value.TryGetUInt64();
        if (!v || *v > std::numeric_limits<I>::max()) {
            return std::nullopt;
        }
        return static_cast<I>(*v);
    }
}

}  // namespace Detail

// Integers: a JSON number whose text is an integer within the kind's range.
template <class I>
requires(std::integral<I> && !std::same_as<I, bool> && !std::same_as<I, char>) struct JsonCodec<I> {
    static std::string_view TypeName() { return Detail::IntegerTypeName<I>(); }
    static void Read(const JsonValue& value, I& out, JsonReadContext& context) {
        std::optional<I> v = Detail::ReadInteger<I>(value);
        if (!v) {
            context.FailConversion(value, TypeName());
        }
        out = *v;
    }
    static void Write(JsonWriter& writer, I value, const JsonCodecOptions&) {
        if constexpr (std::numeric_limits<I>::is_signed) {
            writer.Int64(value);
        } else {
            writer.UInt64(value);
        }
    }
    static bool IsAbsent(I) { return false; }
    static void AppendText(std::string& out, I value) { out += std::to_string(value); }
};

// Doubles: any JSON number; written shortest round-trip (NaN and infinities fail).
template <>
struct JsonCodec<double> {
    static std::string_view TypeName() { return "Double"; }
    static void Read(const JsonValue& value, double& out, JsonReadContext& context) {
        std::optional<double> v = value.TryGetDouble();
        if (!v) {
            context.FailConversion(value, TypeName());
        }
        out = *v;
    }
    static void Write(JsonWriter& writer, double value, const JsonCodecOptions&) { writer.Double(value); }
    static bool IsAbsent(double) { return false; }
    static void AppendText(std::string& out, double value);
};

// A text that cannot be absent: a JSON string only.
template <>
struct JsonCodec<std::string> {
    static std::string_view TypeName() { return "String"; }
    static void Read(const JsonValue& value, std::string& out, JsonReadContext& context) {
        if (!value.IsString()) {
            context.FailConversion(value, TypeName());
        }
        out = value.GetString();
    }
    static void Write(JsonWriter& writer, const std::string& value, const JsonCodecOptions&) {
        writer.String(value);
    }
    static bool IsAbsent(const std::string&) { return false; }
    static void AppendText(std::string& out, const std::string& value) { out += value; }
};

// A value that may be absent: JSON null both ways, otherwise the inner codec.
template <class V>
struct JsonCodec<std::optional<V>> {
    static std::string_view TypeName() { return JsonCodec<V>::TypeName(); }
    static void Read(const JsonValue& value, std::optional<V>& out, JsonReadContext& context) {
        if (value.IsNull()) {
            out.reset();
            return;
        }
        V v{};
        JsonCodec<V>::Read(value, v, context);
        out = std::move(v);
    }
    static void Write(JsonWriter& writer, const std::optional<V>& value, const JsonCodecOptions& options) {
        if (!value) {
            writer.Null();
        } else {
            JsonCodec<V>::Write(writer, *value, options);
        }
    }
    static bool IsAbsent(const std::optional<V>& value) { return !value.has_value(); }
    static void AppendText(std::string& out, const std::optional<V>& value) {
        if (value) {
            JsonCodec<V>::AppendText(out, *value);
        }
    }
};

// A JSON array read element by element; a null element reads as the element
// codec reads null.
template <class V>
struct JsonCodec<std::vector<V>> {
    static std::string_view TypeName() { return "Array"; }
    static void Read(const JsonValue& value, std::vector<V>& out, JsonReadContext& context) {
        if (!value.IsArray()) {
            context.FailConversion(value, TypeName());
        }
        const std::vector<JsonValue>& items = value.Items();
        out.clear();
        out.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            context.PushIndex(i);
            V v{};
            JsonCodec<V>::Read(items[i], v, context);
            out.push_back(std::move(v));
            context.Pop();
        }
    }
    static void Write(JsonWriter& writer, const std::vector<V>& value, const JsonCodecOptions& options) {
        writer.StartArray();
        for (const V& v : value) {
            JsonCodec<V>::Write(writer, v, options);
        }
        writer.EndArray();
    }
    static bool IsAbsent(const std::vector<V>&) { return false; }
    static void AppendText(std::string& out, const std::vector<V>& value) {
        out += '[';
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i > 0) {
                out += ", ";
            }
            JsonCodec<V>::AppendText(out, value[i]);
        }
        out += ']';
    }
};

}  // namespace Lumiq::Json
