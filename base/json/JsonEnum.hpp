#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/json/JsonCodec.hpp"
#include "base/text/AsciiWhiteSpace.hpp"

namespace Lumiq::Json {

// One value of an enumeration: its value, its text on the wire and its name in code.
template <class E>
struct JsonEnumEntry {
    E value;
    std::string_view wireText;
    std::string_view name;
};

// Specialise for each enumeration that travels as text:
//   static constexpr std::string_view kTypeName;   qualified name (conversion errors)
//   static constexpr std::string_view kName;       short name (converter messages)
//   static constexpr std::array<JsonEnumEntry<E>, N> kEntries;  in value order
template <class E>
struct JsonEnumTraits;

template <class E>
concept JsonEnumType = std::is_enum_v<E> && requires {
    JsonEnumTraits<E>::kEntries;
    JsonEnumTraits<E>::kTypeName;
};

// The entries of an enumeration with their texts encoded once; built on first
// use (thread-safe) and immutable afterwards.
template <JsonEnumType E>
class JsonEnumTable {
  public:
    static const JsonEnumTable& Instance() {
        static const JsonEnumTable table;
        return table;
    }

    const JsonEnumEntry<E>* Find(E value) const {
        for (const Item& item : items_) {
            if (item.entry.value == value) {
                return &item.entry;
            }
        }
        return nullptr;
    }
    const JsonEncodedText* Encoded(E value) const {
        for (const Item& item : items_) {
            if (item.entry.value == value) {
                return &item.encoded;
            }
        }
        return nullptr;
    }
    // Exact, case-sensitive wire text.
    std::optional<E> FromWireText(std::string_view text) const {
        for (const Item& item : items_) {
            if (item.entry.wireText == text) {
                return item.entry.value;
            }
        }
        return std::nullopt;
    }
    std::size_t Size() const { return items_.size(); }
    const JsonEnumEntry<E>& At(std::size_t i) const { return items_[i].entry; }

  private:
    struct Item {
        JsonEnumEntry<E> entry;
        JsonEncodedText encoded;
    };

    JsonEnumTable() {
        for (const auto& entry : JsonEnumTraits<E>::kEntries) {
            items_.push_back(Item{entry, JsonEncodedText(entry.wireText)});
        }
    }

    std::vector<Item> items_;
};

namespace Detail {

inline std::string_view TrimJsonEnumText(std::string_view text) {
    return Lumiq::Text::TrimAsciiWhiteSpace(text);
}

// "+"/"-" then digits, within 32 bits.
inline std::optional<std::int32_t> ParseEnumNumberText(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    std::int64_t magnitude = 0;
    for (char c : text) {
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > 2147483648LL) {
            return std::nullopt;
        }
    }
    std::int64_t v = negative ? -magnitude : magnitude;
    if (v > 2147483647LL) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(v);
}

}  // namespace Detail

// Enumerations travel as their wire texts. Reading accepts the wire text (exact
// letter case, white space around it ignored), an integer text, or a JSON integer
// number; numbers need not name a value. A comma-separated list of texts is
// refused: none of these enumerations is a set of flags. Writing gives the wire
// text, or the JSON number for a value without one.
template <JsonEnumType E>
struct JsonCodec<E> {
    static std::string_view TypeName() { return JsonEnumTraits<E>::kTypeName; }

    static void Read(const JsonValue& value, E& out, JsonReadContext& context) {
        if (value.IsString()) {
            std::string_view text = Detail::TrimJsonEnumText(value.GetString());
            if (auto v = JsonEnumTable<E>::Instance().FromWireText(text)) {
                out = *v;
                return;
            }
            if (auto n = Detail::ParseEnumNumberText(text)) {
                out = static_cast<E>(*n);
                return;
            }
        } else if (value.IsNumber()) {
            if (auto n = value.TryGetInt32()) {
                out = static_cast<E>(*n);
                return;
            }
        }
        context.FailConversion(value, TypeName());
    }

    static void Write(JsonWriter& writer, E value, const JsonCodecOptions&) {
        if (const JsonEncodedText* text = JsonEnumTable<E>::Instance().Encoded(value)) {
            writer.String(*text);
        } else {
            writer.Int64(static_cast<std::int64_t>(value));
        }
    }

    static bool IsAbsent(E) { return false; }

    // The value's name in code, or its decimal number when it has none.
    static void AppendText(std::string& out, E value) {
        if (const JsonEnumEntry<E>* entry = JsonEnumTable<E>::Instance().Find(value)) {
            out += entry->name;
        } else {
            out += std::to_string(static_cast<std::int64_t>(value));
        }
    }
};

}  // namespace Lumiq::Json
