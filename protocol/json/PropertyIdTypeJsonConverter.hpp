#pragma once

#include <string>
#include <string_view>

#include "base/json/JsonSchema.hpp"
#include "protocol/abstraction/PropertyIdType.hpp"

namespace LumiqServerApi::Json {

// A property identifier travels as its JsonName. Reading: null and "" are no
// identifier (nullptr); another text must be exactly one of the fifteen JsonName
// texts ("Unknown PropertyIdType JsonName: <text>" otherwise); any other token fails
// with "Expected string token for PropertyIdType deserialization". Writing: the
// JsonName, or null for no identifier. The converter belongs to the type, so it
// applies in every codec instance. The name map is built once and shared.
struct PropertyIdTypeJsonConverter {
    using Value = const Abstraction::PropertyIdType*;

    static std::string_view TypeName() { return "LumiqServerApi.Abstraction.PropertyIdType"; }
    static void Read(const Lumiq::Json::JsonValue& value, Value& out, Lumiq::Json::JsonReadContext& context);
    static void Write(Lumiq::Json::JsonWriter& writer, Value value,
                      const Lumiq::Json::JsonCodecOptions& options);
    static bool IsAbsent(Value value) { return value == nullptr; }
    static void AppendText(std::string& out, Value value) {
        if (value != nullptr) {
            out += value->Name();
        }
    }
    // The identifier with exactly this JsonName, or nullptr.
    static Value Find(std::string_view jsonName);
};

// A member declared as one of the sets: read by the converter, then the identifier
// must belong to the set ("Unable to cast object of type '...+GetOnly' to type
// '...+Settable'." otherwise). Written as the JsonName; without converters (the
// console's instances) as an object with "Name" and "JsonName", which cannot be read.
template <class Set>
struct PropertyIdSetJsonCodec {
    using Value = const Set*;

    static std::string_view TypeName();
    static void Read(const Lumiq::Json::JsonValue& value, Value& out, Lumiq::Json::JsonReadContext& context);
    static void Write(Lumiq::Json::JsonWriter& writer, Value value,
                      const Lumiq::Json::JsonCodecOptions& options);
    static bool IsAbsent(Value value) { return value == nullptr; }
    static void AppendText(std::string& out, Value value) {
        PropertyIdTypeJsonConverter::AppendText(out, value);
    }
};

// The full class name of an identifier's set, as cast errors name it.
std::string_view PropertyIdSetTypeName(const Abstraction::PropertyIdType& id);

extern template struct PropertyIdSetJsonCodec<Abstraction::PropertyIdType::GetOnly>;
extern template struct PropertyIdSetJsonCodec<Abstraction::PropertyIdType::GetOnlyString>;
extern template struct PropertyIdSetJsonCodec<Abstraction::PropertyIdType::Settable>;

}  // namespace LumiqServerApi::Json

template <>
struct Lumiq::Json::JsonCodec<const LumiqServerApi::Abstraction::PropertyIdType*>
    : LumiqServerApi::Json::PropertyIdTypeJsonConverter {};
template <>
struct Lumiq::Json::JsonCodec<const LumiqServerApi::Abstraction::PropertyIdType::GetOnly*>
    : LumiqServerApi::Json::PropertyIdSetJsonCodec<LumiqServerApi::Abstraction::PropertyIdType::GetOnly> {};
template <>
struct Lumiq::Json::JsonCodec<const LumiqServerApi::Abstraction::PropertyIdType::GetOnlyString*>
    : LumiqServerApi::Json::PropertyIdSetJsonCodec<
          LumiqServerApi::Abstraction::PropertyIdType::GetOnlyString> {};
template <>
struct Lumiq::Json::JsonCodec<const LumiqServerApi::Abstraction::PropertyIdType::Settable*>
    : LumiqServerApi::Json::PropertyIdSetJsonCodec<LumiqServerApi::Abstraction::PropertyIdType::Settable> {};
