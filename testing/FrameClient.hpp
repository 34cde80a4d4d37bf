#pragma once
// A loopback client of the socket protocol for tests and benches: connects to 127.0.0.1, sends
// raw bytes or frames (text + 0x1E) and reads frames back up to each 0x1E, every wait bounded by a
// time-out. One thread uses a client at a time. Failures to connect or send throw
// std::runtime_error naming the call.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace Lumiq::Testing {

class FrameClient {
  public:
    enum class ReadStatus { Frame, TimedOut, Closed };
    struct ReadResult {
        ReadStatus status;
        std::string text;  // the frame without its 0x1E, when status is Frame
    };

    static constexpr char kSeparator = '\x1E';

    // Connects with TCP_NODELAY; retries a refused connection until the time-out.
    explicit FrameClient(std::uint16_t port, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    FrameClient(FrameClient&& other) noexcept;
    FrameClient& operator=(FrameClient&& other) noexcept;
    FrameClient(const FrameClient&) = delete;
    FrameClient& operator=(const FrameClient&) = delete;
    ~FrameClient();

    void Send(std::string_view bytes);
    void SendFrame(std::string_view text);

    // The next frame; Closed when the server closed the stream first (bytes of an unterminated
    // tail are then dropped), TimedOut when nothing complete came in time.
    ReadResult ReadFrame(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // The next frame's text; throws std::runtime_error when it times out or the stream closes.
    std::string ReadFrameText(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // True when the server closes the stream within the time-out without sending another byte.
    bool WaitForClose(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Closes the sending side only (the server reads the end of the stream); reading goes on.
    void ShutdownWrite();
    // Ends the connection with a reset (SO_LINGER 0) instead of an orderly close.
    void Reset();
    void Close();

  private:
    // Waits for more bytes into pending_; false on time-out. Sets closed_ at the end of the stream.
    bool Receive(std::chrono::steady_clock::time_point deadline);

    int descriptor_ = -1;
    std::string pending_;
    bool closed_ = false;
};

}  // namespace Lumiq::Testing
