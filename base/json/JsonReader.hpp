#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/json/JsonValue.hpp"

namespace Lumiq::Json {

struct JsonReadOptions {
    bool allowComments = false;        // "//" and "/* */" comments
    bool allowTrailingCommas = false;  // a "," before "}" or "]"
    int maxDepth = 64;                 // nesting levels allowed; one more fails
};

// A read failure: malformed JSON, or a value that a typed reader refused.
// Line() and BytePositionInLine() count from 0; Path() is "$" followed by ".name"
// per object level and "[n]" per array element.
class JsonReadException : public std::runtime_error {
  public:
    JsonReadException(const std::string& message, std::size_t line, std::size_t bytePositionInLine,
                      std::string path);

    std::size_t Line() const { return line_; }
    std::size_t BytePositionInLine() const { return bytePositionInLine_; }
    const std::string& Path() const { return path_; }

  private:
    std::size_t line_;
    std::size_t bytePositionInLine_;
    std::string path_;
};

// Parses exactly `text` (no NUL terminator needed; an embedded NUL is an error):
// one JSON value with nothing but white space after it, texts valid UTF-8.
// Throws JsonReadException.
JsonValue ParseJson(std::string_view text, const JsonReadOptions& options = {});

// Line and byte position in that line (both from 0) of byte `offset` of `text`.
struct JsonTextPosition {
    std::size_t line = 0;
    std::size_t bytePositionInLine = 0;
};
JsonTextPosition JsonPositionOf(std::string_view text, std::size_t offset);

}  // namespace Lumiq::Json
