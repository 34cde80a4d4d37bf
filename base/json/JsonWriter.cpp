#include "base/json/JsonWriter.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>

#include "base/text/Utf8.hpp"

namespace Lumiq::Json {

namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr char kLowerHex[] = "0123456789abcdef";

// Per byte: 0 written as is, 'u' as \u00XX, 'x' the start of a non-ASCII
// sequence, or the letter after '\'.
constexpr std::array<char, 256> MakeEscapeTable(JsonEscapeStyle style) {
    std::array<char, 256> table{};
    for (int c = 0x80; c < 0x100; ++c) {
        table[c] = 'x';
    }
    for (int c = 0; c < 0x20; ++c) {
        table[c] = 'u';
    }
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    table['\\'] = '\\';
    if (style == JsonEscapeStyle::Strict) {
        for (char c : {'"', '&', '\'', '+', '<', '>', '`'}) {
            table[static_cast<unsigned char>(c)] = 'u';
        }
        table[0x7F] = 'u';
    } else {
        table['"'] = '"';
        table['/'] = '/';
    }
    return table;
}

constexpr std::array<char, 256> kStrictTable = MakeEscapeTable(JsonEscapeStyle::Strict);
constexpr std::array<char, 256> kSlashTable = MakeEscapeTable(JsonEscapeStyle::SlashUtf8);

constexpr unsigned kReplacement = 0xFFFD;

void AppendUnit(std::string& out, unsigned unit, const char* hex) {
    char buf[6] = {
        '\\', 'u', hex[(unit >> 12) & 0xF], hex[(unit >> 8) & 0xF], hex[(unit >> 4) & 0xF], hex[unit & 0xF]};
    out.append(buf, 6);
}

void AppendEscaped(std::string& out, std::string_view text, const std::array<char, 256>& table, bool strict) {
    std::size_t runStart = 0;
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto plain = [&](std::size_t at) { return table[static_cast<unsigned char>(text[at])] == 0; };
    while (i < n) {
        // Most texts are long runs written as they are: four bytes a step.
        while (i + 4 <= n && plain(i) && plain(i + 1) && plain(i + 2) && plain(i + 3)) {
            i += 4;
        }
        if (i == n) {
            break;
        }
        unsigned char c = static_cast<unsigned char>(text[i]);
        char how = table[c];
        if (how == 0) {
            ++i;
            continue;
        }
        if (how != 'x') {
            out.append(text.data() + runStart, i - runStart);
            if (how == 'u') {
                AppendUnit(out, c, strict ? kUpperHex : kLowerHex);
            } else {
                out.push_back('\\');
                out.push_back(how);
            }
            ++i;
            runStart = i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t cp = 0;
        bool valid = Lumiq::Text::DecodeUtf8Sequence(text, i, length, cp);
        if (strict) {
            out.append(text.data() + runStart, i - runStart);
            if (!valid) {
                cp = kReplacement;
            }
            if (cp >= 0x10000) {
                unsigned v = cp - 0x10000;
                AppendUnit(out, 0xD800 + (v >> 10), kUpperHex);
                AppendUnit(out, 0xDC00 + (v & 0x3FF), kUpperHex);
            } else {
                AppendUnit(out, cp, kUpperHex);
            }
            i += length;
            runStart = i;
        } else if (valid) {
            i += length;  // raw UTF-8 stays in the run
        } else {
            out.append(text.data() + runStart, i - runStart);
            out.append("\xEF\xBF\xBD");
            i += length;
            runStart = i;
        }
    }
    out.append(text.data() + runStart, n - runStart);
}

}  // namespace

void AppendEscapedJsonText(std::string& out, std::string_view text, JsonEscapeStyle style) {
    if (style == JsonEscapeStyle::Strict) {
        AppendEscaped(out, text, kStrictTable, true);
    } else {
        AppendEscaped(out, text, kSlashTable, false);
    }
}

JsonEncodedText::JsonEncodedText(std::string_view text, JsonEscapeStyle style) : text_(text), style_(style) {
    quoted_.push_back('"');
    AppendEscapedJsonText(quoted_, text, style);
    quoted_.push_back('"');
    quotedKey_ = quoted_ + ':';
}

JsonWriter::JsonWriter(JsonWriteOptions options) : options_(options) {
    out_.reserve(256);
}

void JsonWriter::NewLine(std::size_t depth) {
    out_.push_back('\n');
    out_.append(depth * 2, ' ');
}

void JsonWriter::StartObject() {
    BeforeValue();
    out_.push_back('{');
    levels_.push_back(kObjectLevel);
}

void JsonWriter::StartArray() {
    BeforeValue();
    out_.push_back('[');
    levels_.push_back(0);
}

void JsonWriter::Close(char bracket) {
    bool hadItems = (levels_.back() & kHasItemsBit) != 0;
    levels_.pop_back();
    if (options_.indented && hadItems) {
        NewLine(levels_.size());
    }
    out_.push_back(bracket);
}

void JsonWriter::EndObject() {
    Close('}');
}
void JsonWriter::EndArray() {
    Close(']');
}

void JsonWriter::Key(std::string_view name) {
    BeforeValue();
    out_.push_back('"');
    AppendEscapedJsonText(out_, name, options_.escape);
    out_.push_back('"');
    out_.push_back(':');
    if (options_.indented) {
        out_.push_back(' ');
    }
    afterKey_ = true;
}

void JsonWriter::KeyInOtherStyle(const JsonEncodedText& name) {
    Key(name.Text());
}

void JsonWriter::String(std::string_view text) {
    BeforeValue();
    out_.push_back('"');
    AppendEscapedJsonText(out_, text, options_.escape);
    out_.push_back('"');
}

void JsonWriter::StringInOtherStyle(const JsonEncodedText& text) {
    String(text.Text());
}

void JsonWriter::Int64(std::int64_t value) {
    BeforeValue();
    char buf[24];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, result.ptr);
}

void JsonWriter::UInt64(std::uint64_t value) {
    BeforeValue();
    char buf[24];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, result.ptr);
}

void JsonWriter::Double(double value) {
    if (!std::isfinite(value)) {
        throw JsonWriteException(fmt::format("A double of {} cannot be written as JSON.", value));
    }
    BeforeValue();
    fmt::format_to(std::back_inserter(out_), "{}", value);
}

void JsonWriter::Bool(bool value) {
    BeforeValue();
    out_.append(value ? "true" : "false");
}

void JsonWriter::Null() {
    BeforeValue();
    out_.append("null");
}

void JsonWriter::Value(const JsonValue& value) {
    switch (value.Kind()) {
        case JsonKind::Null:
            Null();
            break;
        case JsonKind::Bool:
            Bool(value.GetBool());
            break;
        case JsonKind::Number:
            Raw(value.RawNumber());
            break;
        case JsonKind::String:
            String(value.GetString());
            break;
        case JsonKind::Array:
            StartArray();
            for (const JsonValue& item : value.Items()) {
                Value(item);
            }
            EndArray();
            break;
        case JsonKind::Object:
            StartObject();
            for (const JsonMember& member : value.Members()) {
                Key(member.Name());
                Value(member.Value());
            }
            EndObject();
            break;
    }
}

std::string JsonWriter::Take() {
    std::string result = std::move(out_);
    out_.clear();
    levels_.clear();
    afterKey_ = false;
    return result;
}

}  // namespace Lumiq::Json
