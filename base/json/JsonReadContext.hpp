#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/JsonReader.hpp"
#include "base/json/JsonValue.hpp"
#include "base/json/JsonWriter.hpp"

namespace Lumiq::Json {

// Options of one codec instance, applied to every type it reads and writes.
struct JsonCodecOptions {
    // Member keys: an exact match is tried first, then (when set) a match without
    // regard to ASCII letter case.
    bool caseInsensitiveKeys = true;
    // Whether member codecs that stand in for a type's own form (interface
    // converters, the optional-enumeration converter) apply.
    bool useConverters = true;
    JsonReadOptions read;
    JsonWriteOptions write;
};

// State of one typed read: the options, the source text (for line and byte
// positions) and the path of the value being read. Made per read; not shared.
class JsonReadContext {
  public:
    // `sourceText` is the text the values were parsed from; empty when unknown,
    // in which case positions are reported as line 0 and the value's offset.
    JsonReadContext(const JsonCodecOptions& options, std::string_view sourceText)
        : options_(options), sourceText_(sourceText) {}

    const JsonCodecOptions& Options() const { return options_; }

    // `key` must outlive the read (schema keys do).
    void PushKey(std::string_view key) { Push(Segment{key.data(), key.size(), false}); }
    void PushIndex(std::size_t index) { Push(Segment{nullptr, index, true}); }
    void Pop() { --depth_; }

    // "$" then ".key" per member level and "[n]" per array element.
    std::string Path() const;

    // "The JSON value could not be converted to {typeName}. Path: ... |
    // LineNumber: ... | BytePositionInLine: ...."
    [[noreturn]] void FailConversion(const JsonValue& at, std::string_view typeName) const;
    // `message` followed by " Path: ... | LineNumber: ... | BytePositionInLine: ...." for `at`.
    [[noreturn]] void FailAt(std::string_view message, const JsonValue& at) const;
    // A failure with a message of the caller's own; the exception still carries
    // the path and position of `at`.
    [[noreturn]] void Fail(const std::string& message, const JsonValue& at) const;

  private:
    // Trivial, so that the inline stack costs nothing until used. A key segment
    // holds the key's characters and length, an index segment the index.
    struct Segment {
        const char* key;
        std::size_t value;
        bool isIndex;
    };

    static constexpr std::size_t kInlineDepth = 16;

    void Push(const Segment& segment) {
        if (depth_ < kInlineDepth) {
            inline_[depth_] = segment;
        } else {
            if (overflow_.size() < depth_ - kInlineDepth + 1) {
                overflow_.resize(depth_ - kInlineDepth + 1);
            }
            overflow_[depth_ - kInlineDepth] = segment;
        }
        ++depth_;
    }
    const Segment& At(std::size_t i) const {
        return i < kInlineDepth ? inline_[i] : overflow_[i - kInlineDepth];
    }
    JsonTextPosition PositionOf(const JsonValue& at) const;

    const JsonCodecOptions& options_;
    std::string_view sourceText_;
    Segment inline_[kInlineDepth];
    std::vector<Segment> overflow_;
    std::size_t depth_ = 0;
};

}  // namespace Lumiq::Json
