/*
 * Append only stores bytes; cutting, the size limit and decoding all happen in GetMessages, which
 * keeps the unterminated tail for its next call. A message over the limit empties the buffer and
 * makes Append ignore later input.
 */
#include "server/SocketServer/MessageFramer.hpp"

#include <cstring>

#include "base/text/UnicodeWhiteSpace.hpp"
#include "base/text/Utf8.hpp"

namespace Lumiqhost::SocketServer {

MessageFramer::MessageFramer(std::size_t maxMessageBytes) : maxMessageBytes_(maxMessageBytes) {}

void MessageFramer::Append(const char* data, std::size_t size) {
    if (!overflowed_) {
        buffer_.append(data, size);
    }
}

std::vector<std::string> MessageFramer::GetMessages() {
    std::vector<std::string> messages;
    std::size_t start = 0;
    std::size_t from = scanned_;
    while (from < buffer_.size()) {
        // NOLINTNEXTLINE(bugprone-not-null-terminated-result): a search over bytes, no text is written
        const void* found = std::memchr(buffer_.data() + from, kSeparator, buffer_.size() - from);
        if (found == nullptr) {
            break;
        }
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data());
        // With a limit of 4, "abcd" passes, since 4 > 4 is false. "abcde" leaves the loop with
        // start still on its first byte, so the check below measures it too and overflows.
        if (at - start > maxMessageBytes_) {
            break;
        }
        std::string text = DecodeMessage(std::string_view(buffer_).substr(start, at - start));
        if (!text.empty()) {
            messages.push_back(std::move(text));
        }
        start = at + 1;
        from = start;
    }
    if (buffer_.size() - start > maxMessageBytes_) {
        // Either the next message is complete and too long, or its unterminated tail already is.
        overflowed_ = true;
        buffer_.clear();
        scanned_ = 0;
        return messages;
    }
    buffer_.erase(0, start);
    // The loop has searched all that remains. "ab", 0x1E, "cd" leaves "cd" with scanned_ at 2,
    // where the next search begins.
    scanned_ = buffer_.size();
    return messages;
}

std::string MessageFramer::DecodeMessage(std::string_view bytes) {
    std::string text = Lumiq::Text::RepairUtf8(bytes);
    const std::string_view trimmed = Lumiq::Text::TrimUnicodeWhiteSpace(text);
    if (trimmed.size() == text.size()) {
        return text;
    }
    // trimmed points into text, so it must be copied before text is destroyed.
    return std::string(trimmed);
}

}  // namespace Lumiqhost::SocketServer
