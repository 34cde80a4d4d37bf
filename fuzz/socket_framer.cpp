// Feeds arbitrary bytes to the socket's message framer, as a connection's receive loop
// does: byte 0 gives a small limit (0 to 63 bytes) so that overflows come with short
// input, the low four bits of byte 1 the number of read sizes that follow (each 1 to
// 256 bytes, used in turn; one byte per read when there are none), the rest is the
// stream. At the small limit and at the server's own, the stream framed in those reads
// must give the same messages in the same order and the same overflow verdict as the
// stream appended in one piece, and nothing after an overflow. The one-piece result must
// be the stream cut at each 0x1E, each piece decoded (repaired, then trimmed of the
// documented white space), empty ones dropped, up to the first piece longer than the
// limit; a piece or an unterminated tail longer than the limit is the overflow. Every
// message is valid UTF-8, non-empty, free of 0x1E and begins and ends with a character
// that is not white space.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/Utf8.hpp"
#include "server/SocketServer/MessageFramer.hpp"
#include "server/SocketServer/SocketService.hpp"

using Lumiqhost::SocketServer::MessageFramer;
using Lumiqhost::SocketServer::SocketService;

namespace {

// The white space the framer documents: Zs, Zl, Zp, U+0009 to U+000D and U+0085.
bool IsDocumentedWhiteSpace(std::uint32_t c) {
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The code points of valid UTF-8 text.
std::vector<std::uint32_t> CodePoints(std::string_view text) {
    std::vector<std::uint32_t> points;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        if (!Lumiq::Json::DecodeUtf8Sequence(text, i, length, codePoint)) {
            std::abort();
        }
        points.push_back(codePoint);
        i += length;
    }
    return points;
}

void CheckMessage(const std::string& message) {
    if (message.empty() || message.find(MessageFramer::kSeparator) != std::string::npos ||
        !Lumiq::Json::IsValidUtf8(message)) {
        std::abort();
    }
    const std::vector<std::uint32_t> points = CodePoints(message);
    if (IsDocumentedWhiteSpace(points.front()) || IsDocumentedWhiteSpace(points.back())) {
        std::abort();
    }
}

// One piece's bytes decoded as documented: repaired, then trimmed of white space at both ends.
std::string ExpectedDecoding(std::string_view bytes) {
    const std::string repaired = Lumiq::Json::RepairUtf8(bytes);
    std::size_t begin = 0;
    std::size_t end = repaired.size();
    std::size_t at = 0;
    bool inside = false;
    while (at < repaired.size()) {
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        Lumiq::Json::DecodeUtf8Sequence(repaired, at, length, codePoint);
        if (!IsDocumentedWhiteSpace(codePoint)) {
            if (!inside) {
                begin = at;
                inside = true;
            }
            end = at + length;
        }
        at += length;
    }
    return inside ? repaired.substr(begin, end - begin) : std::string();
}

struct Framed {
    std::vector<std::string> messages;
    bool overflowed = false;
};

// The stream cut at each separator, as the framer documents it.
Framed Expected(std::string_view stream, std::size_t limit) {
    Framed framed;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = stream.find(MessageFramer::kSeparator, start);
        const std::size_t end = at == std::string_view::npos ? stream.size() : at;
        if (end - start > limit) {
            framed.overflowed = true;
            return framed;
        }
        if (at == std::string_view::npos) {
            return framed;
        }
        std::string text = ExpectedDecoding(stream.substr(start, end - start));
        if (text != MessageFramer::DecodeMessage(stream.substr(start, end - start))) {
            std::abort();
        }
        if (!text.empty()) {
            framed.messages.push_back(std::move(text));
        }
        start = at + 1;
    }
}

void Collect(MessageFramer& framer, Framed& framed) {
    std::vector<std::string> messages = framer.GetMessages();
    if (framed.overflowed && !messages.empty()) {
        std::abort();
    }
    for (std::string& message : messages) {
        CheckMessage(message);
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
        const std::size_t size = std::min(readSizes[read % readSizes.size()], stream.size() - from);
        framer.Append(stream.data() + from, size);
        from += size;
        Collect(framer, framed);
    }
    return framed;
}

void Check(std::string_view stream, std::size_t limit, const std::vector<std::size_t>& readSizes) {
    const Framed whole = InOnePiece(stream, limit);
    const Framed expected = Expected(stream, limit);
    if (whole.messages != expected.messages || whole.overflowed != expected.overflowed) {
        std::abort();
    }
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
    const std::string_view stream(reinterpret_cast<const char*>(data) + 2 + sizeCount, size - 2 - sizeCount);
    Check(stream, smallLimit, readSizes);
    Check(stream, SocketService::kMaxPendingBytes, readSizes);
    return 0;
}
