#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/JsonValue.hpp"

namespace Lumiq::Json {

enum class JsonEscapeStyle : std::uint8_t {
    // The wire escaping: '"' as \u0022, & ' + < > and the grave accent as \u00XX,
    // '\' as \\, \b \t \n \f \r, other characters below U+0020, U+007F and every
    // character above U+007F as upper-case \uXXXX per UTF-16 code unit.
    Strict,
    // '"' as \", '\' as \\, '/' as \/, control characters as \b \t \n \f \r or
    // lower-case \u00xx; everything else, non-ASCII included, as raw UTF-8.
    SlashUtf8,
};

struct JsonWriteOptions {
    // Indented: every member and array element on its own line, two blanks per
    // level, "\n" line ends, a blank after ':'; empty containers as {} and [].
    bool indented = false;
    JsonEscapeStyle escape = JsonEscapeStyle::Strict;
};

// Writing failed: a NaN or infinite double, or a value that has no JSON form.
class JsonWriteException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Appends `text` escaped by `style`, without quotes. Invalid UTF-8 is written as
// U+FFFD (one per maximal invalid sequence); never throws for it.
void AppendEscapedJsonText(std::string& out, std::string_view text, JsonEscapeStyle style);

// A text escaped once, kept with its quotes, for keys and fixed texts that are
// written many times.
class JsonEncodedText {
  public:
    JsonEncodedText() = default;
    explicit JsonEncodedText(std::string_view text, JsonEscapeStyle style = JsonEscapeStyle::Strict);

    const std::string& Text() const { return text_; }
    const std::string& Quoted() const { return quoted_; }
    // Quoted() followed by ':', as a key is written.
    const std::string& QuotedKey() const { return quotedKey_; }
    JsonEscapeStyle Style() const { return style_; }

  private:
    std::string text_;
    std::string quoted_;
    std::string quotedKey_;
    JsonEscapeStyle style_ = JsonEscapeStyle::Strict;
};

// Streaming writer into a string. The caller writes a well-formed sequence
// (a Key before every value inside an object, balanced Start/End); the writer
// adds separators and, when indented, the layout. Not thread-safe.
class JsonWriter {
  public:
    explicit JsonWriter(JsonWriteOptions options = {});

    const JsonWriteOptions& Options() const { return options_; }

    void StartObject();
    void EndObject();
    void StartArray();
    void EndArray();
    void Key(std::string_view name);
    void Key(const JsonEncodedText& name) {
        if (name.Style() != options_.escape) {
            KeyInOtherStyle(name);
            return;
        }
        BeforeValue();
        out_.append(name.QuotedKey());
        if (options_.indented) {
            out_.push_back(' ');
        }
        afterKey_ = true;
    }
    void String(std::string_view text);
    void String(const JsonEncodedText& text) {
        if (text.Style() != options_.escape) {
            StringInOtherStyle(text);
            return;
        }
        BeforeValue();
        out_.append(text.Quoted());
    }
    void Int64(std::int64_t value);
    void UInt64(std::uint64_t value);
    // Shortest text that reads back to the same double; throws JsonWriteException
    // for NaN and infinities.
    void Double(double value);
    void Bool(bool value);
    void Null();
    // A complete JSON value written as given (the caller vouches for it).
    void Raw(std::string_view jsonText) {
        BeforeValue();
        out_.append(jsonText);
    }
    // A parsed value; numbers keep their raw text.
    void Value(const JsonValue& value);

    // The text written so far; the writer is empty afterwards.
    std::string Take();

  private:
    static constexpr char kObjectLevel = 1;
    static constexpr char kHasItemsBit = 2;

    // Writes the separator (and, indented, the line break) before a value or key.
    void BeforeValue() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (levels_.empty()) {
            return;
        }
        char& level = levels_.back();
        if ((level & kHasItemsBit) != 0) {
            out_.push_back(',');
        }
        level = static_cast<char>(level | kHasItemsBit);
        if (options_.indented) {
            NewLine(levels_.size());
        }
    }
    void KeyInOtherStyle(const JsonEncodedText& name);
    void StringInOtherStyle(const JsonEncodedText& text);
    void NewLine(std::size_t depth);
    void Close(char bracket);

    JsonWriteOptions options_;
    std::string out_;
    // One byte per open container: kObjectLevel, kHasItemsBit (short stacks stay
    // inside the string's own buffer).
    std::string levels_;
    bool afterKey_ = false;
};

}  // namespace Lumiq::Json
