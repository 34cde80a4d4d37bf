#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json/JsonCodec.hpp"
#include "base/json/JsonEnum.hpp"
#include "base/json/JsonReader.hpp"

// Member tables: each object type is described once, as a list of fields (key,
// value codec, flags), and reading, writing and the text form are driven by that
// list. A codec instance (JsonCodecOptions) supplies the policies that differ
// between codecs: key matching and whether converters apply.
//
// An object type T takes part by declaring
//     static const Lumiq::Json::JsonObjectSchema<Storage>& JsonSchema();
// where Storage is T itself, or T::Fields when T keeps its members in a nested
// aggregate `Fields` (then T must offer `const Fields& AllFields() const` and a
// constructor from Fields). Schemas are built once (function-local statics) and
// are immutable afterwards, so any number of threads may use them.

namespace Lumiq::Json {

enum class JsonFieldFlags : std::uint8_t {
    None = 0,
    Required = 1,      // must occur on reading (null counts as occurring)
    Constant = 2,      // written with its fixed value, skipped on reading
    MayBeNull = 4,     // null is a regular value of the member
    OmitWhenNull = 8,  // not written at all when its value is absent
    Settable = 16,     // assigned after creation: keeps its default when absent
};

constexpr JsonFieldFlags operator|(JsonFieldFlags a, JsonFieldFlags b) {
    return static_cast<JsonFieldFlags>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool HasFlag(JsonFieldFlags set, JsonFieldFlags flag) {
    return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(flag)) != 0;
}

// One member of an object type's table. Made with MemberField or ConstantField.
template <class S>
struct JsonField {
    std::string_view key;  // must have static storage (string literals do)
    JsonEncodedText encodedKey;
    JsonFieldFlags flags = JsonFieldFlags::None;
    void (*read)(S&, const JsonValue&, JsonReadContext&) = nullptr;
    void (*write)(JsonWriter&, const S&, const JsonCodecOptions&) = nullptr;
    void (*reset)(S&) = nullptr;
    bool (*isAbsent)(const S&) = nullptr;
    void (*text)(std::string&, const S&) = nullptr;
    // Constants: the value's compact JSON and its text form.
    std::string constantJson;
    std::string constantText;
};

namespace Detail {

template <class M>
struct MemberPointer;
template <class C, class V>
struct MemberPointer<V C::*> {
    using Class = C;
    using Value = V;
};

}  // namespace Detail

// A stored member `Member` (a pointer to a data member of the storage type), read
// and written by `Codec` (by default the member type's own codec).
template <auto Member, class Codec = JsonCodec<typename Detail::MemberPointer<decltype(Member)>::Value>>
JsonField<typename Detail::MemberPointer<decltype(Member)>::Class> MemberField(
    std::string_view key, JsonFieldFlags flags = JsonFieldFlags::None) {
    using S = typename Detail::MemberPointer<decltype(Member)>::Class;
    using V = typename Detail::MemberPointer<decltype(Member)>::Value;
    JsonField<S> field;
    field.key = key;
    field.encodedKey = JsonEncodedText(key);
    field.flags = flags;
    field.read = [](S& s, const JsonValue& value, JsonReadContext& context) {
        Codec::Read(value, s.*Member, context);
    };
    field.write = [](JsonWriter& writer, const S& s, const JsonCodecOptions& options) {
        Codec::Write(writer, s.*Member, options);
    };
    field.reset = [](S& s) { s.*Member = V{}; };
    field.isAbsent = [](const S& s) { return Codec::IsAbsent(s.*Member); };
    field.text = [](std::string& out, const S& s) { Codec::AppendText(out, s.*Member); };
    return field;
}

// A computed member with a fixed value, written always and never read.
template <class S, class V, class Codec = JsonCodec<V>>
JsonField<S> ConstantField(std::string_view key, const V& value) {
    JsonField<S> field;
    field.key = key;
    field.encodedKey = JsonEncodedText(key);
    field.flags = JsonFieldFlags::Constant;
    JsonWriter writer;
    Codec::Write(writer, value, JsonCodecOptions{});
    field.constantJson = writer.Take();
    Codec::AppendText(field.constantText, value);
    return field;
}

// The member table of one object type, over its storage type S.
template <class S>
class JsonObjectSchema {
  public:
    // `typeName`: qualified name (errors, text form of plain classes);
    // `textName`: the name that starts a record's text form.
    JsonObjectSchema(std::string typeName, std::string textName, bool isRecord,
                     std::vector<JsonField<S>> fields)
        : typeName_(std::move(typeName)),
          textName_(std::move(textName)),
          isRecord_(isRecord),
          fields_(std::move(fields)) {
        if (fields_.size() > 64) {
            throw std::logic_error("a JSON object schema holds at most 64 members");
        }
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (HasFlag(fields_[i].flags, JsonFieldFlags::Required)) {
                requiredMask_ |= std::uint64_t{1} << i;
            }
        }
    }

    const std::string& TypeName() const { return typeName_; }
    const std::string& TextName() const { return textName_; }
    bool IsRecord() const { return isRecord_; }
    const std::vector<JsonField<S>>& Fields() const { return fields_; }

    // Reads a JSON object into `out`. Every stored member that is Required or not
    // Settable is first reset to its zero value; members then apply in input order (a later
    // occurrence wins); unknown and constant members are skipped; at the end every
    // Required member must have occurred.
    void Read(const JsonValue& value, S& out, JsonReadContext& context) const {
        if (!value.IsObject()) {
            context.FailConversion(value, typeName_);
        }
        for (const JsonField<S>& field : fields_) {
            if (field.reset != nullptr && (!HasFlag(field.flags, JsonFieldFlags::Settable) ||
                                           HasFlag(field.flags, JsonFieldFlags::Required))) {
                field.reset(out);
            }
        }
        std::uint64_t seen = 0;
        const bool ignoreCase = context.Options().caseInsensitiveKeys;
        for (const JsonMember& member : value.Members()) {
            int index = Match(member.Name(), ignoreCase);
            if (index < 0) {
                continue;
            }
            const JsonField<S>& field = fields_[static_cast<std::size_t>(index)];
            if (field.read == nullptr) {
                continue;
            }
            context.PushKey(field.key);
            field.read(out, member.Value(), context);
            context.Pop();
            seen |= std::uint64_t{1} << index;
        }
        if ((seen & requiredMask_) != requiredMask_) {
            context.Fail(MissingMessage(seen), value);
        }
    }

    void Write(JsonWriter& writer, const S& value, const JsonCodecOptions& options) const {
        writer.StartObject();
        for (const JsonField<S>& field : fields_) {
            if (field.write == nullptr) {
                writer.Key(field.encodedKey);
                writer.Raw(field.constantJson);
                continue;
            }
            if (HasFlag(field.flags, JsonFieldFlags::OmitWhenNull) && field.isAbsent(value)) {
                continue;
            }
            writer.Key(field.encodedKey);
            field.write(writer, value, options);
        }
        writer.EndObject();
    }

    // "TextName { Key = value, ... }", every member in table order.
    void AppendText(std::string& out, const S& value) const {
        out += textName_;
        out += " { ";
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (i > 0) {
                out += ", ";
            }
            out += fields_[i].key;
            out += " = ";
            if (fields_[i].text == nullptr) {
                out += fields_[i].constantText;
            } else {
                fields_[i].text(out, value);
            }
        }
        out += fields_.empty() ? "}" : " }";
    }

  private:
    int Match(std::string_view name, bool ignoreCase) const {
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (fields_[i].key == name) {
                return static_cast<int>(i);
            }
        }
        if (ignoreCase) {
            for (std::size_t i = 0; i < fields_.size(); ++i) {
                if (JsonNamesEqualIgnoreCase(fields_[i].key, name)) {
                    return static_cast<int>(i);
                }
            }
        }
        return -1;
    }

    // The missing keys in table order, each in apostrophes, joined by ", "; the
    // list stops after the key with which it reaches 60 characters.
    std::string MissingMessage(std::uint64_t seen) const {
        std::string list;
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            std::uint64_t bit = std::uint64_t{1} << i;
            if ((requiredMask_ & bit) == 0 || (seen & bit) != 0) {
                continue;
            }
            if (!list.empty()) {
                list += ", ";
            }
            list += '\'';
            list += fields_[i].key;
            list += '\'';
            if (list.size() >= 60) {
                break;
            }
        }
        return "JSON deserialization for type '" + typeName_ +
               "' was missing required properties including: " + list + ".";
    }

    std::string typeName_;
    std::string textName_;
    bool isRecord_;
    std::vector<JsonField<S>> fields_;
    std::uint64_t requiredMask_ = 0;
};

// How an object type keeps its members: in itself, or in a nested `Fields`.
template <class T>
struct JsonObjectAccess {
    using Storage = T;
    static const Storage& View(const T& value) { return value; }
    static T Make(Storage&& storage) { return std::move(storage); }
};

template <class T>
requires requires {
    typename T::Fields;
}
struct JsonObjectAccess<T> {
    using Storage = typename T::Fields;
    static const Storage& View(const T& value) { return value.AllFields(); }
    static T Make(Storage&& storage) { return T(std::move(storage)); }
};

template <class T>
concept JsonObjectType = requires {
    T::JsonSchema();
};

// Object types: by their member table. A JSON null is refused here; declare the
// member as std::shared_ptr<T> or std::optional<T> where null means absent.
template <JsonObjectType T>
struct JsonCodec<T> {
    using Access = JsonObjectAccess<T>;
    static std::string_view TypeName() { return T::JsonSchema().TypeName(); }
    static void Read(const JsonValue& value, T& out, JsonReadContext& context) {
        typename Access::Storage storage{};
        T::JsonSchema().Read(value, storage, context);
        out = Access::Make(std::move(storage));
    }
    static void Write(JsonWriter& writer, const T& value, const JsonCodecOptions& options) {
        T::JsonSchema().Write(writer, Access::View(value), options);
    }
    static bool IsAbsent(const T&) { return false; }
    // A record shows its own text form; a plain class its qualified type name.
    static void AppendText(std::string& out, const T& value) {
        const auto& schema = T::JsonSchema();
        if (schema.IsRecord()) {
            schema.AppendText(out, Access::View(value));
        } else {
            out += schema.TypeName();
        }
    }
};

// Shared objects: null is the absent object.
template <JsonObjectType T>
struct JsonCodec<std::shared_ptr<T>> {
    using Plain = std::remove_const_t<T>;
    using Access = JsonObjectAccess<Plain>;
    static std::string_view TypeName() { return Plain::JsonSchema().TypeName(); }
    static void Read(const JsonValue& value, std::shared_ptr<T>& out, JsonReadContext& context) {
        if (value.IsNull()) {
            out.reset();
            return;
        }
        typename Access::Storage storage{};
        Plain::JsonSchema().Read(value, storage, context);
        out = std::make_shared<Plain>(Access::Make(std::move(storage)));
    }
    static void Write(JsonWriter& writer, const std::shared_ptr<T>& value, const JsonCodecOptions& options) {
        if (!value) {
            writer.Null();
        } else {
            JsonCodec<Plain>::Write(writer, *value, options);
        }
    }
    static bool IsAbsent(const std::shared_ptr<T>& value) { return !value; }
    static void AppendText(std::string& out, const std::shared_ptr<T>& value) {
        if (value) {
            JsonCodec<Plain>::AppendText(out, *value);
        }
    }
};

// Reads a value of type V from an already parsed JSON value. `sourceText`, when
// given, is the text it was parsed from (for line and byte positions in errors).
template <class V>
V JsonDeserialize(const JsonValue& value, const JsonCodecOptions& options, std::string_view sourceText = {}) {
    JsonReadContext context(options, sourceText);
    V out{};
    JsonCodec<V>::Read(value, out, context);
    return out;
}

// Parses `text` with the options' reader settings, then reads a V from it.
template <class V>
V JsonDeserializeText(std::string_view text, const JsonCodecOptions& options) {
    JsonValue value = ParseJson(text, options.read);
    return JsonDeserialize<V>(value, options, text);
}

template <class V>
void JsonSerialize(JsonWriter& writer, const V& value, const JsonCodecOptions& options) {
    JsonCodec<V>::Write(writer, value, options);
}

template <class V>
std::string JsonSerialize(const V& value, const JsonCodecOptions& options) {
    JsonWriter writer(options.write);
    JsonCodec<V>::Write(writer, value, options);
    return writer.Take();
}

// The text form of an object type: "TextName { Key = value, ... }".
template <JsonObjectType T>
std::string JsonText(const T& value) {
    std::string out;
    T::JsonSchema().AppendText(out, JsonObjectAccess<T>::View(value));
    return out;
}

}  // namespace Lumiq::Json
