#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Lumiq::Json {

enum class JsonKind : std::uint8_t { Null, Bool, Number, String, Array, Object };

class JsonMember;
namespace Detail {
class JsonDocumentBuilder;
}

// One value of a parsed JSON document. Objects keep their members in input order,
// duplicates included; numbers keep their raw text so that callers choose the
// numeric kind and its rules. Offset() is the byte position of the value's first
// character in the parsed text (0 for values built in code).
// A JsonValue is a plain value: copyable, movable, not shared between threads
// unless nobody writes it.
class JsonValue {
  public:
    // Defined after JsonMember, which must be complete for the payload's special members.
    JsonValue();
    ~JsonValue();
    JsonValue(const JsonValue&);
    JsonValue(JsonValue&&) noexcept;
    JsonValue& operator=(const JsonValue&);
    JsonValue& operator=(JsonValue&&) noexcept;

    static JsonValue Null(std::size_t offset = 0);
    static JsonValue Bool(bool value, std::size_t offset = 0);
    // rawText must be a JSON number; it is kept unchanged.
    static JsonValue Number(std::string rawText, std::size_t offset = 0);
    static JsonValue String(std::string text, std::size_t offset = 0);
    static JsonValue Array(std::vector<JsonValue> items = {}, std::size_t offset = 0);
    static JsonValue Object(std::vector<JsonMember> members, std::size_t offset = 0);
    static JsonValue Object();

    JsonKind Kind() const { return kind_; }
    bool IsNull() const { return kind_ == JsonKind::Null; }
    bool IsBool() const { return kind_ == JsonKind::Bool; }
    bool IsNumber() const { return kind_ == JsonKind::Number; }
    bool IsString() const { return kind_ == JsonKind::String; }
    bool IsArray() const { return kind_ == JsonKind::Array; }
    bool IsObject() const { return kind_ == JsonKind::Object; }
    std::size_t Offset() const { return offset_; }

    // Typed access; each throws std::logic_error when the kind differs.
    bool GetBool() const;
    const std::string& GetString() const;
    const std::string& RawNumber() const;
    const std::vector<JsonValue>& Items() const;
    std::vector<JsonValue>& MutableItems();
    const std::vector<JsonMember>& Members() const;
    std::vector<JsonMember>& MutableMembers();

    // Integer getters accept only a number whose text is an integer (digits, with an
    // optional "-" for the signed kinds) within the kind's range; fractions,
    // exponents, out-of-range values and non-numbers give nothing.
    std::optional<std::int32_t> TryGetInt32() const;
    std::optional<std::int64_t> TryGetInt64() const;
    std::optional<std::uint16_t> TryGetUInt16() const;
    std::optional<std::uint32_t> TryGetUInt32() const;
    std::optional<std::uint64_t> TryGetUInt64() const;
    // Any JSON number that gives a finite double.
    std::optional<double> TryGetDouble() const;

    // Object members: the last member with exactly this name, or nullptr (also
    // when this is not an object).
    const JsonValue* Find(std::string_view name) const;
    // As Find, names compared without regard to ASCII letter case.
    const JsonValue* FindIgnoreCase(std::string_view name) const;

  private:
    friend class Detail::JsonDocumentBuilder;  // fills values in place while parsing

    // Text of a string or a number, items of an array, members of an object.
    using Payload =
        std::variant<std::monostate, std::string, std::vector<JsonValue>, std::vector<JsonMember>>;

    JsonKind kind_ = JsonKind::Null;
    bool bool_ = false;
    std::size_t offset_ = 0;
    Payload payload_;
};

// One member of a JSON object: its (unescaped) name and its value.
class JsonMember {
  public:
    JsonMember() = default;
    JsonMember(std::string name, JsonValue value) : name_(std::move(name)), value_(std::move(value)) {}

    const std::string& Name() const { return name_; }
    const JsonValue& Value() const { return value_; }
    JsonValue& MutableValue() { return value_; }

  private:
    friend class Detail::JsonDocumentBuilder;

    std::string name_;
    JsonValue value_;
};

inline JsonValue::JsonValue() = default;
inline JsonValue::~JsonValue() = default;
inline JsonValue::JsonValue(const JsonValue&) = default;
inline JsonValue::JsonValue(JsonValue&&) noexcept = default;
inline JsonValue& JsonValue::operator=(const JsonValue&) = default;
inline JsonValue& JsonValue::operator=(JsonValue&&) noexcept = default;

// ASCII case-insensitive equality of two names.
bool JsonNamesEqualIgnoreCase(std::string_view a, std::string_view b);

}  // namespace Lumiq::Json
