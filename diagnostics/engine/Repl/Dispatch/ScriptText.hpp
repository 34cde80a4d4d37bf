#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Lumiqhost::Diagnostics::Repl::Dispatch {

// A script file that exists but cannot be opened or read; what() is the reason ("Permission denied").
class ScriptReadException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The lines of a script file. The bytes are UTF-8 unless a byte-order mark announces UTF-8, UTF-16 or
// UTF-32 (little or big endian; FF FE 00 00 is UTF-32 LE, not UTF-16 LE); the mark is not part of the
// first line, and invalid sequences decode to U+FFFD. Lines end at LF, CR or CRLF; the last line needs no
// line end. The result is UTF-8. Pure functions except ReadLines; any thread.
class ScriptText {
  public:
    static constexpr std::size_t kMaxScriptBytes = 64 * 1024 * 1024;

    // Reads the whole file (opened read-only without blocking) and decodes it. Throws ScriptReadException
    // when the file cannot be opened or read, is no regular file ("not a regular file") or holds more
    // than kMaxScriptBytes.
    static std::vector<std::string> ReadLines(const std::filesystem::path& path);

    static std::string Decode(std::string_view bytes);
    static std::vector<std::string> SplitLines(std::string_view text);
};

}  // namespace Lumiqhost::Diagnostics::Repl::Dispatch
