#include "protocol/json/PropertyIdTypeJsonConverter.hpp"

#include <map>

namespace LumiqServerApi::Json {

using Abstraction::PropertyIdType;

namespace {

// JsonName to identifier, keys compared ordinally; built once from GetOnly, then
// GetOnlyString, then Settable.
const std::map<std::string, const PropertyIdType*, std::less<>>& NameMap() {
    static const std::map<std::string, const PropertyIdType*, std::less<>> map = [] {
        std::map<std::string, const PropertyIdType*, std::less<>> m;
        for (const auto* id : PropertyIdType::GetOnly::All()) {
            m[id->JsonName()] = id;
        }
        for (const auto* id : PropertyIdType::GetOnlyString::All()) {
            m[id->JsonName()] = id;
        }
        for (const auto* id : PropertyIdType::Settable::All()) {
            m[id->JsonName()] = id;
        }
        return m;
    }();
    return map;
}

template <class Set>
constexpr std::string_view kSetTypeName;
template <>
constexpr std::string_view kSetTypeName<PropertyIdType::GetOnly> =
    "LumiqServerApi.Abstraction.PropertyIdType+GetOnly";
template <>
constexpr std::string_view kSetTypeName<PropertyIdType::GetOnlyString> =
    "LumiqServerApi.Abstraction.PropertyIdType+GetOnlyString";
template <>
constexpr std::string_view kSetTypeName<PropertyIdType::Settable> =
    "LumiqServerApi.Abstraction.PropertyIdType+Settable";

}  // namespace

std::string_view PropertyIdSetTypeName(const PropertyIdType& id) {
    if (dynamic_cast<const PropertyIdType::GetOnly*>(&id) != nullptr) {
        return kSetTypeName<PropertyIdType::GetOnly>;
    }
    if (dynamic_cast<const PropertyIdType::GetOnlyString*>(&id) != nullptr) {
        return kSetTypeName<PropertyIdType::GetOnlyString>;
    }
    return kSetTypeName<PropertyIdType::Settable>;
}

PropertyIdTypeJsonConverter::Value PropertyIdTypeJsonConverter::Find(std::string_view jsonName) {
    const auto& map = NameMap();
    auto it = map.find(jsonName);
    return it == map.end() ? nullptr : it->second;
}

void PropertyIdTypeJsonConverter::Read(const Lumiq::Json::JsonValue& value, Value& out,
                                       Lumiq::Json::JsonReadContext& context) {
    if (value.IsNull()) {
        out = nullptr;
        return;
    }
    if (!value.IsString()) {
        context.Fail("Expected string token for PropertyIdType deserialization", value);
    }
    const std::string& text = value.GetString();
    if (text.empty()) {
        out = nullptr;
        return;
    }
    Value id = Find(text);
    if (id == nullptr) {
        context.Fail("Unknown PropertyIdType JsonName: " + text, value);
    }
    out = id;
}

void PropertyIdTypeJsonConverter::Write(Lumiq::Json::JsonWriter& writer, Value value,
                                        const Lumiq::Json::JsonCodecOptions&) {
    if (value == nullptr) {
        writer.Null();
    } else {
        writer.String(value->JsonName());
    }
}

template <class Set>
std::string_view PropertyIdSetJsonCodec<Set>::TypeName() {
    return kSetTypeName<Set>;
}

template <class Set>
void PropertyIdSetJsonCodec<Set>::Read(const Lumiq::Json::JsonValue& value, Value& out,
                                       Lumiq::Json::JsonReadContext& context) {
    const PropertyIdType* id = nullptr;
    PropertyIdTypeJsonConverter::Read(value, id, context);
    if (id == nullptr) {
        out = nullptr;
        return;
    }
    const auto* member = dynamic_cast<const Set*>(id);
    if (member == nullptr) {
        context.Fail("Unable to cast object of type '" + std::string(PropertyIdSetTypeName(*id)) +
                         "' to type '" + std::string(kSetTypeName<Set>) + "'.",
                     value);
    }
    out = member;
}

template <class Set>
void PropertyIdSetJsonCodec<Set>::Write(Lumiq::Json::JsonWriter& writer, Value value,
                                        const Lumiq::Json::JsonCodecOptions& options) {
    if (value == nullptr) {
        writer.Null();
        return;
    }
    if (options.useConverters) {
        writer.String(value->JsonName());
        return;
    }
    writer.StartObject();
    writer.Key("Name");
    writer.String(value->Name());
    writer.Key("JsonName");
    writer.String(value->JsonName());
    writer.EndObject();
}

template struct PropertyIdSetJsonCodec<PropertyIdType::GetOnly>;
template struct PropertyIdSetJsonCodec<PropertyIdType::GetOnlyString>;
template struct PropertyIdSetJsonCodec<PropertyIdType::Settable>;

}  // namespace LumiqServerApi::Json
