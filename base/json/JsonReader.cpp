#include "base/json/JsonReader.hpp"

// The tokenizer scans texts and white space 16 bytes at a time where the processor can. It reads
// only from the padded copy of the input that Parse below makes. Nothing else in the library
// includes it.
#if defined(__SSE2__)
#define RAPIDJSON_SSE2
#endif

#include <fmt/format.h>
#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>
#include <rapidjson/stream.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "base/text/AsciiWhiteSpace.hpp"
#include "base/text/Utf8.hpp"

namespace Lumiq::Json {

JsonReadException::JsonReadException(const std::string& message, std::size_t line,
                                     std::size_t bytePositionInLine, std::string path)
    : std::runtime_error(message),
      line_(line),
      bytePositionInLine_(bytePositionInLine),
      path_(std::move(path)) {}

JsonTextPosition JsonPositionOf(std::string_view text, std::size_t offset) {
    if (offset > text.size()) {
        offset = text.size();
    }
    JsonTextPosition pos;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++pos.line;
            lineStart = i + 1;
        }
    }
    pos.bytePositionInLine = offset - lineStart;
    return pos;
}

namespace {

bool IsJsonWhiteSpace(char c) {
    return Lumiq::Text::IsAsciiWhiteSpace(c, Lumiq::Text::kJsonWhiteSpace);
}

// Skips white space and, when allowed, comments from `pos`; returns the new position.
std::size_t SkipBlank(std::string_view text, std::size_t pos, bool comments) {
    while (pos < text.size()) {
        char c = text[pos];
        if (IsJsonWhiteSpace(c)) {
            ++pos;
        } else if (comments && c == '/' && pos + 1 < text.size() && text[pos + 1] == '/') {
            while (pos < text.size() && text[pos] != '\n') {
                ++pos;
            }
        } else if (comments && c == '/' && pos + 1 < text.size() && text[pos + 1] == '*') {
            std::size_t close = text.find("*/", pos + 2);
            if (close == std::string_view::npos) {
                break;  // an unterminated comment is left for the caller to refuse
            }
            pos = close + 2;
        } else {
            break;
        }
    }
    return pos;
}

constexpr std::size_t kNoMember = static_cast<std::size_t>(-1);

// A number of the input that the tokenizer was shown as "0" and blanks.
struct MaskedNumber {
    std::size_t offset;
    std::size_t length;
};

// Length of the JSON number that starts at text[pos], or 0 when none does.
std::size_t NumberLength(std::string_view text, std::size_t pos) {
    auto digit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    std::size_t i = pos;
    if (i < text.size() && text[i] == '-') {
        ++i;
    }
    if (!digit(i)) {
        return 0;
    }
    if (text[i] == '0') {
        ++i;
    } else {
        while (digit(i)) {
            ++i;
        }
    }
    if (i < text.size() && text[i] == '.' && digit(i + 1)) {
        for (++i; digit(i); ++i) {
        }
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) {
            ++e;
        }
        if (digit(e)) {
            for (i = e; digit(i); ++i) {
            }
        }
    }
    return i - pos;
}

// The tokenizer refuses numbers beyond the range of a double, which are valid JSON.
// This gives it a copy of `text` in which every number outside texts (and comments,
// when allowed) is "0" followed by blanks up to its length, so that offsets, lines
// and the syntax stay as they were; `numbers` receives where the numbers were.
std::string MaskNumbers(std::string_view text, bool comments, std::vector<MaskedNumber>& numbers) {
    std::string masked(text);
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\') {
                    ++i;
                }
            }
            ++i;
        } else if (comments && c == '/' && i + 1 < text.size() &&
                   (text[i + 1] == '/' || text[i + 1] == '*')) {
            const bool toLineEnd = text[i + 1] == '/';
            std::size_t end = toLineEnd ? text.find('\n', i) : text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + (toLineEnd ? 1 : 2);
        } else if (std::size_t length = (c == '-' || (c >= '0' && c <= '9')) ? NumberLength(text, i) : 0;
                   length > 0) {
            masked[i] = '0';
            std::fill(masked.begin() + static_cast<std::ptrdiff_t>(i + 1),
                      masked.begin() + static_cast<std::ptrdiff_t>(i + length), ' ');
            numbers.push_back(MaskedNumber{i, length});
            i += length;
        } else {
            ++i;
        }
    }
    return masked;
}

struct BuilderFrame {
    bool isObject;
    std::size_t start;          // first member or item of this container on its stack
    std::size_t offset;         // position of '{' or '['
    std::size_t pendingMember;  // member whose value is being read
};

// Bytes after the copy's terminating NUL: the tokenizer's 16-byte reads stay inside the copy.
constexpr std::size_t kScanPadding = 16;

// Per-thread scratch of the builder and the tokenizer, reused from one parse to the
// next so that a small document costs no allocation beyond its own values.
struct BuilderScratch {
    std::vector<BuilderFrame> frames;
    std::vector<JsonMember> members;
    std::vector<JsonValue> items;
    // The text being parsed, NUL-terminated and padded; the tokenizer decodes texts in it in place.
    std::vector<char> copy;
    rapidjson::Reader reader;

    // A fresh copy of `text` for the tokenizer. What lies after its NUL is never looked at.
    char* CopyOf(std::string_view text) {
        if (copy.size() < text.size() + 1 + kScanPadding) {
            copy.resize(text.size() + 1 + kScanPadding);
        }
        std::memcpy(copy.data(), text.data(), text.size());
        copy[text.size()] = '\0';
        return copy.data();
    }

    static BuilderScratch& ForThisThread() {
        thread_local BuilderScratch scratch;
        scratch.Trim();
        scratch.frames.clear();
        scratch.members.clear();
        scratch.items.clear();
        // The last root took its stack with it (JsonDocumentBuilder::TakeOpen).
        constexpr std::size_t kInitial = 16;
        scratch.members.reserve(kInitial);
        scratch.items.reserve(kInitial);
        return scratch;
    }

    // Gives back memory that an earlier large document left behind.
    void Trim() {
        constexpr std::size_t kKeep = 1024;
        if (members.capacity() > kKeep) {
            std::vector<JsonMember>().swap(members);
        }
        if (items.capacity() > kKeep) {
            std::vector<JsonValue>().swap(items);
        }
        if (frames.capacity() > kKeep) {
            std::vector<BuilderFrame>().swap(frames);
        }
        constexpr std::size_t kKeepBytes = 64 * 1024;
        if (copy.capacity() > kKeepBytes) {
            std::vector<char>().swap(copy);
        }
    }
};

}  // namespace

namespace Detail {

// Builds the document from the tokenizer's events. Members and items of open
// containers wait on two stacks and move into their container when it closes,
// so each container allocates once, at its final size.
//
// The tokenizer reads `parsed`, a copy of `text`, and decodes texts in place there: a
// key's or a text's characters start right after its opening quote and a number's
// characters are where it starts, so their positions come from where they are in the
// copy. While it reads a text or a number the tokenizer keeps its position in a local
// copy of the stream, so the stream's position is used only at the other events.
class JsonDocumentBuilder {
  public:
    JsonDocumentBuilder(std::string_view text, const char* parsed, rapidjson::InsituStringStream& stream,
                        const JsonReadOptions& options, BuilderScratch& scratch)
        : text_(text),
          parsed_(parsed),
          stream_(stream),
          options_(options),
          frames_(scratch.frames),
          members_(scratch.members),
          items_(scratch.items) {}

    bool Null() {
        std::size_t start = ValueStart();
        NextSlot().offset_ = start;
        return true;
    }
    bool Bool(bool b) {
        std::size_t start = ValueStart();
        JsonValue& slot = NextSlot();
        slot.kind_ = JsonKind::Bool;
        slot.bool_ = b;
        slot.offset_ = start;
        return true;
    }
    // With numbers delivered as text these are never called.
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(int64_t) { return false; }
    bool Uint64(uint64_t) { return false; }
    bool Double(double) { return false; }

    bool RawNumber(const char* str, rapidjson::SizeType length, bool) {
        const std::size_t start = PositionOf(str);
        lastEnd_ = start + length;
        JsonValue& slot = NextSlot();
        slot.kind_ = JsonKind::Number;
        while (masked_ != nullptr && nextMasked_ < masked_->size() &&
               (*masked_)[nextMasked_].offset < start) {
            ++nextMasked_;
        }
        if (masked_ != nullptr && nextMasked_ < masked_->size() && (*masked_)[nextMasked_].offset == start) {
            const MaskedNumber& number = (*masked_)[nextMasked_++];
            slot.payload_.emplace<std::string>(original_.substr(number.offset, number.length));
        } else {
            slot.payload_.emplace<std::string>(str, length);
        }
        slot.offset_ = start;
        return true;
    }

    // Numbers were masked (MaskNumbers): take their text from `original`.
    void UseOriginalNumbers(std::string_view original, const std::vector<MaskedNumber>& masked) {
        original_ = original;
        masked_ = &masked;
    }

    bool String(const char* str, rapidjson::SizeType length, bool) {
        const std::size_t start = PositionOf(str) - 1;
        lastEnd_ = TextEnd(start, length);
        if (!Lumiq::Text::IsValidUtf8(std::string_view(str, length))) {
            return Fail(
                "The JSON text contains invalid UTF-8 or an invalid UTF-16 surrogate escape in a string.",
                start);
        }
        JsonValue& slot = NextSlot();
        slot.kind_ = JsonKind::String;
        slot.payload_.emplace<std::string>(str, length);
        slot.offset_ = start;
        return true;
    }

    bool Key(const char* str, rapidjson::SizeType length, bool) {
        lastEnd_ = TextEnd(PositionOf(str) - 1, length);
        if (!Lumiq::Text::IsValidUtf8(std::string_view(str, length))) {
            return Fail(
                "The JSON text contains invalid UTF-8 or an invalid UTF-16 surrogate escape in a property "
                "name.",
                lastEnd_);
        }
        BuilderFrame& frame = frames_.back();
        frame.pendingMember = members_.size();
        members_.emplace_back().name_.assign(str, length);
        return true;
    }

    bool StartObject() { return Open(true); }
    bool StartArray() { return Open(false); }

    bool EndObject(rapidjson::SizeType) {
        BuilderFrame frame = frames_.back();
        frames_.pop_back();
        lastEnd_ = stream_.Tell();
        std::vector<JsonMember> members = TakeOpen(members_, frame.start);
        JsonValue& slot = NextSlot();
        slot.kind_ = JsonKind::Object;
        slot.payload_ = std::move(members);
        slot.offset_ = frame.offset;
        return true;
    }

    bool EndArray(rapidjson::SizeType) {
        BuilderFrame frame = frames_.back();
        frames_.pop_back();
        lastEnd_ = stream_.Tell();
        std::vector<JsonValue> items = TakeOpen(items_, frame.start);
        JsonValue& slot = NextSlot();
        slot.kind_ = JsonKind::Array;
        slot.payload_ = std::move(items);
        slot.offset_ = frame.offset;
        return true;
    }

    JsonValue TakeRoot() { return std::move(root_); }
    const std::string& FailureMessage() const { return failureMessage_; }
    std::size_t FailureOffset() const { return failureOffset_; }
    bool Failed() const { return !failureMessage_.empty(); }

    std::string Path() const {
        std::string path = "$";
        for (const BuilderFrame& frame : frames_) {
            if (frame.isObject) {
                if (frame.pendingMember != kNoMember) {
                    path += '.';
                    path += members_[frame.pendingMember].Name();
                }
            } else {
                path += fmt::format("[{}]", items_.size() - frame.start);
            }
        }
        return path;
    }

  private:
    // Start of the value just read: after the previous token come only blanks and
    // at most one ':' or ','.
    std::size_t ValueStart() {
        std::size_t pos = SkipBlank(text_, lastEnd_, options_.allowComments);
        if (pos < text_.size() && (text_[pos] == ':' || text_[pos] == ',')) {
            pos = SkipBlank(text_, pos + 1, options_.allowComments);
        }
        lastEnd_ = stream_.Tell();
        return pos;
    }

    std::size_t PositionOf(const char* inParsed) const {
        return static_cast<std::size_t>(inParsed - parsed_);
    }

    // Position after the closing quote of the text whose opening quote is at `quote`
    // and whose decoded form has `length` bytes (the tokenizer has read the whole text,
    // so it is closed). Escapes only shorten a text, so its closing quote comes no earlier
    // than `length` bytes after the opening one.
    std::size_t TextEnd(std::size_t quote, std::size_t length) const {
        std::size_t pos = quote + 1 + length;
        while (true) {
            const std::size_t close = text_[pos] == '"' ? pos : text_.find('"', pos);
            std::size_t backslashes = 0;
            while (close - backslashes > quote + 1 && text_[close - backslashes - 1] == '\\') {
                ++backslashes;
            }
            if (backslashes % 2 == 0) {
                return close + 1;
            }
            pos = close + 1;
        }
    }

    // The members or items from `start` on of the container that just closed. The root
    // takes the whole stack as it is, which spares moving each element; an inner
    // container gets a vector of its own size.
    template <class T>
    std::vector<T> TakeOpen(std::vector<T>& stack, std::size_t start) {
        if (frames_.empty()) {
            return std::move(stack);
        }
        std::vector<T> taken(std::make_move_iterator(stack.begin() + static_cast<std::ptrdiff_t>(start)),
                             std::make_move_iterator(stack.end()));
        stack.resize(start);
        return taken;
    }

    bool Open(bool isObject) {
        std::size_t offset = stream_.Tell() - 1;
        lastEnd_ = stream_.Tell();
        if (static_cast<int>(frames_.size()) >= options_.maxDepth) {
            return Fail(fmt::format("The maximum configured depth of {} has been exceeded. Cannot read next "
                                    "JSON {}.",
                                    options_.maxDepth, isObject ? "object" : "array"),
                        offset);
        }
        frames_.push_back(
            BuilderFrame{isObject, isObject ? members_.size() : items_.size(), offset, kNoMember});
        return true;
    }

    // Where the value just read goes: the root, the pending member's value, or a
    // new item of the open array.
    JsonValue& NextSlot() {
        if (frames_.empty()) {
            return root_;
        }
        if (frames_.back().isObject) {
            return members_.back().value_;
        }
        return items_.emplace_back();
    }

    bool Fail(std::string message, std::size_t offset) {
        failureMessage_ = std::move(message);
        failureOffset_ = offset;
        return false;
    }

    std::string_view text_;
    const char* parsed_;
    rapidjson::InsituStringStream& stream_;
    const JsonReadOptions& options_;
    std::vector<BuilderFrame>& frames_;
    std::vector<JsonMember>& members_;
    std::vector<JsonValue>& items_;
    JsonValue root_;
    std::size_t lastEnd_ = 0;
    std::string failureMessage_;
    std::size_t failureOffset_ = 0;
    std::string_view original_;
    const std::vector<MaskedNumber>* masked_ = nullptr;
    std::size_t nextMasked_ = 0;
};

}  // namespace Detail

namespace {

// Last non-blank character before `offset`, or 0.
char PreviousToken(std::string_view text, std::size_t offset) {
    while (offset > 0) {
        char c = text[--offset];
        if (!IsJsonWhiteSpace(c)) {
            return c;
        }
    }
    return 0;
}

std::string SyntaxMessage(rapidjson::ParseErrorCode code, std::string_view text, std::size_t offset) {
    char at = offset < text.size() ? text[offset] : '\0';
    if (at == '/') {
        return "The JSON text contains a comment, which is not allowed in this mode. Change the reader "
               "options.";
    }
    if (code == rapidjson::kParseErrorObjectMissName && at == '}' && PreviousToken(text, offset) == ',') {
        return "The JSON object contains a trailing comma at the end which is not supported in this mode. "
               "Change "
               "the reader options.";
    }
    if (code == rapidjson::kParseErrorValueInvalid && at == ']' && PreviousToken(text, offset) == ',') {
        return "The JSON array contains a trailing comma at the end which is not supported in this mode. "
               "Change "
               "the reader options.";
    }
    switch (code) {
        case rapidjson::kParseErrorDocumentEmpty:
            return "The input does not contain any JSON tokens.";
        case rapidjson::kParseErrorDocumentRootNotSingular:
            return "The JSON text continues after its root value. Expected end of data.";
        case rapidjson::kParseErrorValueInvalid:
            return "The JSON text holds an invalid value.";
        case rapidjson::kParseErrorObjectMissName:
            return "Expected a property name in a JSON object.";
        case rapidjson::kParseErrorObjectMissColon:
            return "Expected ':' after a property name.";
        case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
            return "Expected ',' or '}' after a property value.";
        case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
            return "Expected ',' or ']' after an array element.";
        case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
            return "Invalid hexadecimal digits in a \\u escape.";
        case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
            return "The JSON text contains an invalid UTF-16 surrogate escape in a string.";
        case rapidjson::kParseErrorStringEscapeInvalid:
            return "Invalid escape sequence or control character in a string.";
        case rapidjson::kParseErrorStringMissQuotationMark:
            return "Expected the closing quotation mark of a string.";
        case rapidjson::kParseErrorStringInvalidEncoding:
            return "The JSON text contains invalid UTF-8 in a string.";
        case rapidjson::kParseErrorNumberTooBig:
        case rapidjson::kParseErrorNumberMissFraction:
        case rapidjson::kParseErrorNumberMissExponent:
            return "The JSON text holds an invalid number.";
        default:
            return "The JSON text is not valid.";
    }
}

// Texts are checked for UTF-8 by the builder (faster than the tokenizer's own check).
template <unsigned kFlags>
rapidjson::ParseResult Run(rapidjson::Reader& reader, rapidjson::InsituStringStream& stream,
                           Detail::JsonDocumentBuilder& builder) {
    return reader.Parse<kFlags | rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag |
                        rapidjson::kParseStopWhenDoneFlag>(stream, builder);
}

[[noreturn]] void Throw(std::string_view text, const std::string& message, std::size_t offset,
                        std::string path) {
    JsonTextPosition pos = JsonPositionOf(text, offset);
    throw JsonReadException(message, pos.line, pos.bytePositionInLine, std::move(path));
}

}  // namespace

namespace {

// Parses `parseText` (the input, or its masked copy when `masked` is given); errors
// are placed in `text`, which has the same lines. Gives nothing when the tokenizer
// refused a number for its size and the numbers were not masked yet.
std::optional<JsonValue> Parse(std::string_view text, std::string_view parseText,
                               const std::vector<MaskedNumber>* masked, const JsonReadOptions& options) {
    BuilderScratch& scratch = BuilderScratch::ForThisThread();
    char* parsed = scratch.CopyOf(parseText);
    rapidjson::InsituStringStream stream(parsed);
    Detail::JsonDocumentBuilder builder(parseText, parsed, stream, options, scratch);
    if (masked != nullptr) {
        builder.UseOriginalNumbers(text, *masked);
    }
    rapidjson::ParseResult result;
    rapidjson::Reader& reader = scratch.reader;
    if (options.allowComments && options.allowTrailingCommas) {
        result =
            Run<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(reader, stream, builder);
    } else if (options.allowComments) {
        result = Run<rapidjson::kParseCommentsFlag>(reader, stream, builder);
    } else if (options.allowTrailingCommas) {
        result = Run<rapidjson::kParseTrailingCommasFlag>(reader, stream, builder);
    } else {
        result = Run<0>(reader, stream, builder);
    }
    if (result.IsError()) {
        if (builder.Failed()) {
            Throw(text, builder.FailureMessage(), builder.FailureOffset(), builder.Path());
        }
        if (result.Code() == rapidjson::kParseErrorNumberTooBig && masked == nullptr) {
            return std::nullopt;
        }
        Throw(text, SyntaxMessage(result.Code(), text, result.Offset()), result.Offset(), builder.Path());
    }
    std::size_t rest = SkipBlank(parseText, stream.Tell(), options.allowComments);
    if (rest != text.size()) {
        Throw(text, SyntaxMessage(rapidjson::kParseErrorDocumentRootNotSingular, text, rest), rest, "$");
    }
    return builder.TakeRoot();
}

}  // namespace

JsonValue ParseJson(std::string_view text, const JsonReadOptions& options) {
    if (std::optional<JsonValue> root = Parse(text, text, nullptr, options)) {
        return std::move(*root);
    }
    std::vector<MaskedNumber> numbers;
    std::string masked = MaskNumbers(text, options.allowComments, numbers);
    return std::move(*Parse(text, masked, &numbers, options));
}

}  // namespace Lumiq::Json
