#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/JsonSchema.hpp"

namespace LumiqServerApi::Json {

// An optional enumeration that travels as a text, with "" for absence. Reading:
// null and "" are absent; a text equal to a value's wire text in any letter case
// (no trimming) is that value; other texts fail with 'Unable to convert "X" to enum
// E', other tokens with "Unexpected token type Number when parsing nullable enum"
// (True, False, StartObject, StartArray). Writing: absent as "", else the wire text.
// Numbers are neither read nor written. Without converters the member falls back
// to the plain optional form (null when absent, the enumeration codec otherwise).
template <Lumiq::Json::JsonEnumType E>
struct NullableEnumAsEmptyStringConverter {
    using Value = std::optional<E>;
    using Fallback = Lumiq::Json::JsonCodec<std::optional<E>>;

    static std::string_view TypeName() { return Lumiq::Json::JsonEnumTraits<E>::kTypeName; }

    static void Read(const Lumiq::Json::JsonValue& value, Value& out, Lumiq::Json::JsonReadContext& context) {
        if (!context.Options().useConverters) {
            Fallback::Read(value, out, context);
            return;
        }
        switch (value.Kind()) {
            case Lumiq::Json::JsonKind::Null:
                out.reset();
                return;
            case Lumiq::Json::JsonKind::String: {
                const std::string& text = value.GetString();
                if (text.empty()) {
                    out.reset();
                    return;
                }
                for (const auto& [key, v] : Maps().textToValue) {
                    if (Lumiq::Json::JsonNamesEqualIgnoreCase(key, text)) {
                        out = v;
                        return;
                    }
                }
                context.Fail("Unable to convert \"" + text + "\" to enum " +
                                 std::string(Lumiq::Json::JsonEnumTraits<E>::kName),
                             value);
            }
            case Lumiq::Json::JsonKind::Number:
                context.Fail(TokenMessage("Number"), value);
            case Lumiq::Json::JsonKind::Bool:
                context.Fail(TokenMessage(value.GetBool() ? "True" : "False"), value);
            case Lumiq::Json::JsonKind::Object:
                context.Fail(TokenMessage("StartObject"), value);
            case Lumiq::Json::JsonKind::Array:
                context.Fail(TokenMessage("StartArray"), value);
        }
    }

    static void Write(Lumiq::Json::JsonWriter& writer, const Value& value,
                      const Lumiq::Json::JsonCodecOptions& options) {
        if (!options.useConverters) {
            Fallback::Write(writer, value, options);
            return;
        }
        if (!value) {
            writer.String(std::string_view());
            return;
        }
        for (const auto& [v, text] : Maps().valueToText) {
            if (v == *value) {
                writer.String(text);
                return;
            }
        }
        throw Lumiq::Json::JsonWriteException(
            "Value " + std::to_string(static_cast<long long>(*value)) + " of enum " +
            std::string(Lumiq::Json::JsonEnumTraits<E>::kName) + " has no text.");
    }

    static bool IsAbsent(const Value& value) { return !value; }
    static void AppendText(std::string& out, const Value& value) { Fallback::AppendText(out, value); }

  private:
    struct TextMaps {
        std::vector<std::pair<std::string_view, E>> textToValue;  // keys unique without regard to case
        std::vector<std::pair<E, std::string_view>> valueToText;
    };

    // Built once: every value in value order, its wire text (or its name where it
    // has none); a later value with the same key replaces an earlier one.
    static const TextMaps& Maps() {
        static const TextMaps maps = [] {
            TextMaps m;
            for (const auto& entry : Lumiq::Json::JsonEnumTraits<E>::kEntries) {
                std::string_view text = entry.wireText.empty() ? entry.name : entry.wireText;
                bool replaced = false;
                for (auto& item : m.textToValue) {
                    if (Lumiq::Json::JsonNamesEqualIgnoreCase(item.first, text)) {
                        item = {text, entry.value};
                        replaced = true;
                    }
                }
                if (!replaced) {
                    m.textToValue.emplace_back(text, entry.value);
                }
                m.valueToText.emplace_back(entry.value, text);
            }
            return m;
        }();
        return maps;
    }

    static std::string TokenMessage(std::string_view token) {
        return "Unexpected token type " + std::string(token) + " when parsing nullable enum";
    }
};

}  // namespace LumiqServerApi::Json
