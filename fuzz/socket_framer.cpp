// Feeds arbitrary bytes to the socket's message framer, as a connection's receive loop
// does: byte 0 gives a small limit (0 to 63 bytes) so that overflows come with short
// input, the low four bits of byte 1 the number of read sizes that follow (each 1 to
// 256 bytes, used in turn; one byte per read when there are none), the rest is the
// stream, of which the first 1024 bytes are framed: framing is local to a few messages,
// and under the sanitizers each framed byte costs about a microsecond, so longer streams
// would only slow the run down. At the server's limit and at the small one, the stream
// framed in those reads must give the same messages in the same order and the same
// overflow verdict as the stream appended in one piece, and nothing after an overflow.
// The one-piece result must be the stream cut at each 0x1E, each piece decoded as
// documented (repaired, then trimmed of white space: the piece is white space, the
// message, white space), blank ones dropped, up to the first piece longer than the
// limit; a piece or an unterminated tail longer than the limit is the overflow. Every
// message is valid UTF-8, non-empty, free of 0x1E and begins and ends with a character
// that is not white space.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text/Utf8.hpp"
#include "server/SocketServer/MessageFramer.hpp"
#include "server/SocketServer/SocketService.hpp"

using Lumiqhost::SocketServer::MessageFramer;
using Lumiqhost::SocketServer::SocketService;

namespace {

// The bytes of the stream that are framed; the rest of a longer input is ignored (see above).
constexpr std::size_t kMaxStreamBytes = 1024;
static_assert(kMaxStreamBytes < SocketService::kMaxPendingBytes);

// The white space the framer documents: Zs, Zl, Zp, U+0009 to U+000D and U+0085.
bool IsDocumentedWhiteSpace(std::uint32_t c) {
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The code point that starts at text[i], of valid UTF-8 text.
std::uint32_t CodePointAt(std::string_view text, std::size_t i, std::size_t& length) {
    std::uint32_t codePoint = 0;
    if (!Lumiq::Text::DecodeUtf8Sequence(text, i, length, codePoint)) {
        std::abort();
    }
    return codePoint;
}

// The start of the last code point of valid UTF-8 text that is not empty.
std::size_t LastCodePoint(std::string_view text) {
    std::size_t last = text.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80) {
        --last;
    }
    return last;
}

void CheckMessage(const std::string& message) {
    if (message.empty() || message.find(MessageFramer::kSeparator) != std::string::npos ||
        !Lumiq::Text::IsValidUtf8(message)) {
        std::abort();
    }
    std::size_t length = 0;
    if (IsDocumentedWhiteSpace(CodePointAt(message, 0, length)) ||
        IsDocumentedWhiteSpace(CodePointAt(message, LastCodePoint(message), length))) {
        std::abort();
    }
}

// Whether valid UTF-8 text holds white space only.
bool IsAllWhiteSpace(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t length = 0;
        if (!IsDocumentedWhiteSpace(CodePointAt(text, i, length))) {
            return false;
        }
        i += length;
    }
    return true;
}

// The piece's bytes with invalid UTF-8 repaired, in `copy` when a repair was needed.
std::string_view Repaired(std::string_view bytes, std::string& copy) {
    if (Lumiq::Text::IsValidUtf8(bytes)) {
        return bytes;
    }
    copy = Lumiq::Text::RepairUtf8(bytes);
    return copy;
}

// Where the first character that is not white space starts in valid UTF-8 text (its size if none).
std::size_t LeadingWhiteSpace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = 0;
        if (!IsDocumentedWhiteSpace(CodePointAt(text, begin, length))) {
            break;
        }
        begin += length;
    }
    return begin;
}

// Checks `text`, the message the framer made of a piece, against the documented decoding: the piece
// repaired (`repaired`, with white space up to `begin`) is white space, then `text`, then white space.
void CheckDecoding(std::string_view repaired, std::size_t begin, const std::string& text) {
    CheckMessage(text);
    if (repaired.compare(begin, text.size(), text) != 0 ||
        !IsAllWhiteSpace(repaired.substr(begin + text.size()))) {
        std::abort();
    }
}

struct Framed {
    std::vector<std::string> messages;
    bool overflowed = false;
};

void Collect(MessageFramer& framer, Framed& framed) {
    std::vector<std::string> messages = framer.GetMessages();
    if (framed.overflowed && !messages.empty()) {
        std::abort();
    }
    for (std::string& message : messages) {
        framed.messages.push_back(std::move(message));
    }
    if (framed.overflowed && !framer.Overflowed()) {
        std::abort();
    }
    framed.overflowed = framer.Overflowed();
    if (framed.overflowed && framer.PendingBytes() != 0) {
        std::abort();
    }
}

Framed InOnePiece(std::string_view stream, std::size_t limit) {
    MessageFramer framer(limit);
    Framed framed;
    framer.Append(stream.data(), stream.size());
    Collect(framer, framed);
    // Nothing more is pending, so a second call hands out nothing.
    const std::size_t count = framed.messages.size();
    Collect(framer, framed);
    if (framed.messages.size() != count) {
        std::abort();
    }
    return framed;
}

Framed InReads(std::string_view stream, std::size_t limit, const std::vector<std::size_t>& readSizes) {
    MessageFramer framer(limit);
    Framed framed;
    std::size_t from = 0;
    for (std::size_t read = 0; from < stream.size(); ++read) {
        // The receive loop stops at an overflow; one more read shows that nothing comes after it.
        const bool afterOverflow = framed.overflowed;
        const std::size_t size = std::min(readSizes[read % readSizes.size()], stream.size() - from);
        framer.Append(stream.data() + from, size);
        from += size;
        Collect(framer, framed);
        if (afterOverflow) {
            break;
        }
    }
    return framed;
}

// The stream cut at each separator: each piece's length and the message it decodes to (empty for a
// blank piece), and the length of the unterminated tail.
struct Pieces {
    std::vector<std::pair<std::size_t, const std::string*>> pieces;  // null for a blank piece
    std::size_t tailLength = 0;
};

// The pieces of a stream that fits the server's limit, each matched with the message the framer made of
// it at that limit in one piece (`whole`), which is checked against the documented decoding.
Pieces CutAtSeparators(std::string_view stream, const Framed& whole) {
    Pieces cut;
    std::size_t next = 0;
    std::size_t start = 0;
    for (std::size_t at = stream.find(MessageFramer::kSeparator); at != std::string_view::npos;
         at = stream.find(MessageFramer::kSeparator, start)) {
        const std::string_view piece = stream.substr(start, at - start);
        std::string copy;
        const std::string_view repaired = Repaired(piece, copy);
        const std::size_t begin = LeadingWhiteSpace(repaired);
        const std::string* text = nullptr;
        // A piece that is white space only once repaired decodes to no message.
        if (begin < repaired.size()) {
            if (next == whole.messages.size()) {
                std::abort();
            }
            text = &whole.messages[next++];
            CheckDecoding(repaired, begin, *text);
        }
        cut.pieces.emplace_back(piece.size(), text);
        start = at + 1;
    }
    if (next != whole.messages.size() || whole.overflowed) {
        std::abort();
    }
    cut.tailLength = stream.size() - start;
    return cut;
}

// Whether `framed` is what the framer documents for the stream at `limit`.
bool IsExpected(const Framed& framed, const Pieces& cut, std::size_t limit) {
    std::size_t next = 0;
    for (const auto& [length, text] : cut.pieces) {
        if (length > limit) {
            return framed.overflowed && next == framed.messages.size();
        }
        if (text && (next == framed.messages.size() || framed.messages[next++] != *text)) {
            return false;
        }
    }
    return framed.overflowed == (cut.tailLength > limit) && next == framed.messages.size();
}

void CheckReads(std::string_view stream, std::size_t limit, const std::vector<std::size_t>& readSizes,
                const Framed& whole) {
    const Framed reads = InReads(stream, limit, readSizes);
    if (reads.messages != whole.messages || reads.overflowed != whole.overflowed) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::size_t smallLimit = data[0] % 64;
    const std::size_t sizeCount = std::min<std::size_t>(data[1] & 0x0F, size - 2);
    std::vector<std::size_t> readSizes;
    for (std::size_t i = 0; i < sizeCount; ++i) {
        readSizes.push_back(std::size_t{data[2 + i]} + 1);
    }
    if (readSizes.empty()) {
        readSizes.push_back(1);
    }
    const std::size_t first = 2 + sizeCount;
    const std::string_view stream(reinterpret_cast<const char*>(data) + first,
                                  std::min(size - first, kMaxStreamBytes));

    const Framed whole = InOnePiece(stream, SocketService::kMaxPendingBytes);
    const Pieces cut = CutAtSeparators(stream, whole);
    CheckReads(stream, SocketService::kMaxPendingBytes, readSizes, whole);

    const Framed wholeAtSmallLimit = InOnePiece(stream, smallLimit);
    if (!IsExpected(wholeAtSmallLimit, cut, smallLimit)) {
        std::abort();
    }
    CheckReads(stream, smallLimit, readSizes, wholeAtSmallLimit);
    return 0;
}
