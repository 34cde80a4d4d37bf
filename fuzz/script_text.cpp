// Feeds arbitrary bytes as the contents of a ".jsonl" script: decoded and split into lines as
// ScriptText::ReadLines does once the file is read, then the first kLinesRead lines that are no blank or
// comment read by the JSON line reader, as the script runner reads them (each line by a reader of its
// own, so a later line reaches nothing that the same line placed first does not; the limit keeps large
// inputs fast). Nothing may throw. Checked:
//   - the decoded text is valid UTF-8; its lines hold no CR or LF and, joined by LF, give the text with
//     CRLF and CR made LF and one final line end dropped;
//   - for input that is valid UTF-8 without a byte-order mark, the text itself: decoding it gives it
//     back, and so does decoding it with the UTF-8 mark, and encoded as UTF-16 LE, UTF-16 BE, UTF-32 LE
//     and UTF-32 BE each after its mark (UTF-16 LE only when the text does not begin with U+0000: FF FE
//     00 00 is the UTF-32 LE mark);
//   - each line read gives a request with an id and a method, which writes with the diagnostics codec
//     and reads back to the same request, and answers nothing; or gives none and is answered exactly
//     once, "invalid_json" or "invalid_request"; or, blank once a leading UTF-8 mark is dropped, gives
//     nothing at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/coord/CancellationToken.hpp"
#include "base/text/ByteOrderMark.hpp"
#include "base/text/UnicodeWhiteSpace.hpp"
#include "base/text/Utf8.hpp"
#include "diagnostics/engine/Repl/Dispatch/JsonLineReader.hpp"
#include "diagnostics/engine/Repl/Dispatch/ScriptText.hpp"
#include "diagnostics/engine/Repl/ReplLineClassifier.hpp"
#include "fuzz/DiagnosticsReadChecks.hpp"

namespace {

using Lumiq::Fuzz::Check;
using Lumiqhost::Diagnostics::Repl::ReplLineClassifier;
using Lumiqhost::Diagnostics::Repl::Dispatch::JsonLineReader;
using Lumiqhost::Diagnostics::Repl::Dispatch::ScriptText;

constexpr std::size_t kLinesRead = 8;

struct Rig {
    std::shared_ptr<Lumiq::Fuzz::ErrorCodeWriter> writer = std::make_shared<Lumiq::Fuzz::ErrorCodeWriter>();
    JsonLineReader jsonLineReader{writer};
    Lumiq::Coord::CancellationToken token;
};

Rig& TheRig() {
    static Rig rig;
    return rig;
}

void CheckLines(const std::string& text, const std::vector<std::string>& lines) {
    std::string expected;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            expected.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            expected.push_back(text[i]);
        }
    }
    if (!expected.empty() && expected.back() == '\n') {
        expected.pop_back();
    }
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Check(lines[i].find_first_of("\r\n") == std::string::npos);
        if (i > 0) {
            joined.push_back('\n');
        }
        joined += lines[i];
    }
    Check(joined == expected);
}

// A line that is no blank or comment.
void CheckLineRead(Rig& rig, const std::string& line) {
    rig.writer->codes.clear();
    const auto request = rig.jsonLineReader.ReadAsync(line, rig.token);
    if (!request && rig.writer->codes.empty()) {
        std::string unmarked = line;
        Lumiq::Text::DropUtf8ByteOrderMark(unmarked);
        Check(Lumiq::Text::IsUnicodeBlank(unmarked));
        return;
    }
    Lumiq::Fuzz::CheckJsonLineRead(request, *rig.writer);
}

std::vector<std::uint32_t> CodePoints(std::string_view utf8) {
    std::vector<std::uint32_t> codePoints;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        Check(Lumiq::Text::DecodeUtf8Sequence(utf8, i, length, codePoint));
        codePoints.push_back(codePoint);
        i += length;
    }
    return codePoints;
}

void AppendUnit(std::string& out, std::uint32_t unit, int bytes, bool bigEndian) {
    for (int k = 0; k < bytes; ++k) {
        const int shift = 8 * (bigEndian ? bytes - 1 - k : k);
        out.push_back(static_cast<char>((unit >> shift) & 0xFF));
    }
}

std::string Utf16(const std::vector<std::uint32_t>& codePoints, bool bigEndian) {
    std::string out = bigEndian ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2);
    for (const std::uint32_t codePoint : codePoints) {
        if (codePoint > 0xFFFF) {
            const std::uint32_t offset = codePoint - 0x10000;
            AppendUnit(out, 0xD800 + (offset >> 10), 2, bigEndian);
            AppendUnit(out, 0xDC00 + (offset & 0x3FF), 2, bigEndian);
        } else {
            AppendUnit(out, codePoint, 2, bigEndian);
        }
    }
    return out;
}

std::string Utf32(const std::vector<std::uint32_t>& codePoints, bool bigEndian) {
    std::string out = bigEndian ? std::string("\0\0\xFE\xFF", 4) : std::string("\xFF\xFE\0\0", 4);
    for (const std::uint32_t codePoint : codePoints) {
        AppendUnit(out, codePoint, 4, bigEndian);
    }
    return out;
}

void CheckEncodingsAgree(std::string_view text) {
    Check(ScriptText::Decode(text) == text);
    Check(ScriptText::Decode(std::string(Lumiq::Text::kUtf8ByteOrderMark) + std::string(text)) == text);
    const std::vector<std::uint32_t> codePoints = CodePoints(text);
    if (codePoints.empty() || codePoints.front() != 0) {
        Check(ScriptText::Decode(Utf16(codePoints, false)) == text);
    }
    Check(ScriptText::Decode(Utf16(codePoints, true)) == text);
    Check(ScriptText::Decode(Utf32(codePoints, false)) == text);
    Check(ScriptText::Decode(Utf32(codePoints, true)) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Rig& rig = TheRig();

    const std::string text = ScriptText::Decode(bytes);
    Check(Lumiq::Text::IsValidUtf8(text));
    const std::vector<std::string> lines = ScriptText::SplitLines(text);
    CheckLines(text, lines);

    if (Lumiq::Text::IsValidUtf8(bytes) && !bytes.starts_with(Lumiq::Text::kUtf8ByteOrderMark)) {
        CheckEncodingsAgree(bytes);
    }

    std::size_t read = 0;
    for (const std::string& line : lines) {
        if (read == kLinesRead) {
            break;
        }
        if (!ReplLineClassifier::IsIgnorable(Lumiq::Text::TrimUnicodeWhiteSpace(line))) {
            CheckLineRead(rig, line);
            ++read;
        }
    }
    return 0;
}
