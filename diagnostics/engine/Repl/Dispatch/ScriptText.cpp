/*
 * Turns the bytes of a script into UTF-8 lines in three steps: a size-limited read, decoding by
 * byte-order mark, and splitting at line ends. A failed read becomes a ScriptReadException before
 * anything is decoded. Splitting comes after decoding because it looks at single bytes: in UTF-8
 * the LF and CR bytes never occur inside a longer sequence, while in UTF-16 or UTF-32 they can be
 * part of another character.
 */
#include "diagnostics/engine/Repl/Dispatch/ScriptText.hpp"

#include <cstring>

#include <unicode/unistr.h>

#include "base/text/ByteOrderMark.hpp"
#include "base/text/Utf8.hpp"
#include "base/text/WholeFile.hpp"

namespace Lumiqhost::Diagnostics::Repl::Dispatch {

namespace {

struct ByteOrderMark {
    std::string_view bytes;
    const char* encoding;  // ICU converter name; nullptr for UTF-8
};

// The longer UTF-32 LE mark first: it begins with the UTF-16 LE one.
constexpr ByteOrderMark kMarks[] = {
    {std::string_view("\xFF\xFE\x00\x00", 4), "UTF-32LE"},
    {std::string_view("\x00\x00\xFE\xFF", 4), "UTF-32BE"},
    {Lumiq::Text::kUtf8ByteOrderMark, nullptr},
    {std::string_view("\xFF\xFE", 2), "UTF-16LE"},
    {std::string_view("\xFE\xFF", 2), "UTF-16BE"},
};

[[noreturn]] void ThrowFailure(const Lumiq::Text::RegularFileText& read) {
    using Failure = Lumiq::Text::RegularFileText::Failure;
    switch (read.failure) {
        case Failure::NotRegularFile:
            throw ScriptReadException("not a regular file");
        case Failure::TooLarge:
            throw ScriptReadException("the script is larger than the limit of " +
                                      std::to_string(ScriptText::kMaxScriptBytes) + " bytes");
        // Every other failure is told in the system's words for the error number in `read.error`.
        default:
            throw ScriptReadException(std::strerror(read.error));
    }
}

}  // namespace

std::vector<std::string> ScriptText::ReadLines(const std::filesystem::path& path) {
    // Without blocking: what lies at the path may have changed since the caller looked.
    const Lumiq::Text::RegularFileText read =
        Lumiq::Text::ReadRegularFile(path, kMaxScriptBytes, Lumiq::Text::LinkPolicy::Follow);
    if (read.failure != Lumiq::Text::RegularFileText::Failure::None) {
        ThrowFailure(read);
    }
    return SplitLines(Decode(read.text));
}

std::string ScriptText::Decode(std::string_view bytes) {
    for (const ByteOrderMark& mark : kMarks) {
        if (!bytes.starts_with(mark.bytes)) {
            continue;
        }
        // FF FE 41 00 fails the UTF-32 LE entry at its third byte, matches UTF-16 LE and leaves
        // the body 41 00, "A". ICU takes the length as int32_t; the 67,108,864 byte limit of
        // ReadLines keeps it in range, and a direct caller must keep to that too.
        const std::string_view body = bytes.substr(mark.bytes.size());
        if (mark.encoding == nullptr) {
            return Lumiq::Text::RepairUtf8(body);
        }
        // ICU substitutes U+FFFD for every invalid or truncated unit sequence.
        const icu::UnicodeString text(body.data(), static_cast<int32_t>(body.size()), mark.encoding);
        std::string utf8;
        text.toUTF8String(utf8);
        return utf8;
    }
    return Lumiq::Text::RepairUtf8(bytes);
}

std::vector<std::string> ScriptText::SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '\n' && c != '\r') {
            ++i;
            continue;
        }
        // An empty line is kept, so "a\n\nb" gives "a", "" and "b" and line positions still match
        // the file.
        lines.emplace_back(text.substr(start, i - start));
        // CRLF is skipped as one line end, otherwise its LF would add an empty line: "a\r\nb\rc"
        // gives "a", "b" and "c".
        i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    // Only text after the last line end makes a further line: "a\n" gives just "a", and empty text
    // gives no lines.
    if (start < text.size()) {
        lines.emplace_back(text.substr(start));
    }
    return lines;
}

}  // namespace Lumiqhost::Diagnostics::Repl::Dispatch
