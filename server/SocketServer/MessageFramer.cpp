#include "server/SocketServer/MessageFramer.hpp"

#include <cstdint>
#include <cstring>

#include "base/json/Utf8.hpp"

namespace Lumiqhost::SocketServer {

namespace {

bool IsWhiteSpace(std::uint32_t codePoint) {
    return codePoint == 0x20 || (codePoint >= 0x09 && codePoint <= 0x0D) || codePoint == 0x85 ||
           codePoint == 0xA0 || codePoint == 0x1680 || (codePoint >= 0x2000 && codePoint <= 0x200A) ||
           codePoint == 0x2028 || codePoint == 0x2029 || codePoint == 0x202F || codePoint == 0x205F ||
           codePoint == 0x3000;
}

bool IsContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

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
        const void* found = std::memchr(buffer_.data() + from, kSeparator, buffer_.size() - from);
        if (found == nullptr) {
            break;
        }
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data());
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
    scanned_ = buffer_.size();
    return messages;
}

std::string MessageFramer::DecodeMessage(std::string_view bytes) {
    std::string text = Lumiq::Json::RepairUtf8(bytes);
    // The repaired text is valid UTF-8, so every sequence decodes.
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        Lumiq::Json::DecodeUtf8Sequence(text, begin, length, codePoint);
        if (!IsWhiteSpace(codePoint)) {
            break;
        }
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t last = end - 1;
        while (last > begin && IsContinuationByte(text[last])) {
            --last;
        }
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        Lumiq::Json::DecodeUtf8Sequence(text, last, length, codePoint);
        if (!IsWhiteSpace(codePoint)) {
            break;
        }
        end = last;
    }
    if (begin == 0 && end == text.size()) {
        return text;
    }
    return text.substr(begin, end - begin);
}

}  // namespace Lumiqhost::SocketServer
