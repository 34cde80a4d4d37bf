#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Lumiqhost::SocketServer {

// The reading side of the socket framing: bytes in arrival order, cut into messages at each byte
// 0x1E. Bytes are kept in one buffer that each scan continues from where the last one stopped, so a
// message that arrives in many reads is scanned once. A message is decoded only once its 0x1E is
// there (so a UTF-8 character split over two reads decodes whole): invalid UTF-8 becomes U+FFFD,
// Unicode white space is trimmed from both ends (Zs, Zl, Zp, U+0009 to U+000D, U+0085; not U+FEFF),
// and an empty result is no message.
//
// A message longer than the limit (its bytes before the 0x1E, or the unterminated tail) overflows
// the framer, wherever the reads split it: the messages before it are still handed out, it and
// everything after it are not, and the framer takes no more bytes. Used by one connection's receive
// loop only.
class MessageFramer {
  public:
    static constexpr char kSeparator = '\x1E';

    explicit MessageFramer(std::size_t maxMessageBytes);

    void Append(const char* data, std::size_t size);
    // The messages completed since the last call, in order; the unterminated tail stays.
    std::vector<std::string> GetMessages();
    // Whether a message longer than the limit arrived; once true it stays true.
    bool Overflowed() const noexcept { return overflowed_; }
    // Bytes received after the last separator.
    std::size_t PendingBytes() const noexcept { return buffer_.size(); }

    // One message's bytes as text: repaired and trimmed as above.
    static std::string DecodeMessage(std::string_view bytes);

  private:
    const std::size_t maxMessageBytes_;
    std::string buffer_;
    std::size_t scanned_ = 0;  // bytes of buffer_ known to hold no separator
    bool overflowed_ = false;
};

}  // namespace Lumiqhost::SocketServer
