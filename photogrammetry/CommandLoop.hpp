#pragma once
// The command loop: reads one JSON request per line and answers it. It owns the two pieces of
// process-wide state: `session` (the most recent engine session, written by the loop's thread
// while it handles a line, read by stop only between lines) and the atomic busy flag
// `isProcessing` (set by the loop after a start, cleared by the processing task as its last
// step). Each accepted start runs on a processing thread of its own; the destructor joins it (the
// engine's stream always ends).
//
// stop (any thread; in the tool the main thread, on SIGTERM, SIGINT or SIGHUP) ends it for good:
// a start in progress is undone, a running reconstruction cancelled, and stop returns once it has
// cleaned up. Lines read after it are not answered.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "photogrammetry/InputJson.hpp"
#include "photogrammetry/LineWriter.hpp"
#include "photogrammetry/PhotogrammetryManager.hpp"

namespace Meshfold {

class CommandLoop {
  public:
    CommandLoop(PhotogrammetryManager& manager, LineWriter& out) : manager_(manager), out_(out) {}
    ~CommandLoop();
    CommandLoop(const CommandLoop&) = delete;
    CommandLoop& operator=(const CommandLoop&) = delete;

    // Reads `inputFd` until its end, or until a "parse-input" reply cannot be written.
    void runCommandLoop(int inputFd);

    // Answers one input line (bytes as read, line end stripped). Returns false when the loop
    // must end (a "parse-input" reply could not be written).
    bool handleLine(std::string_view bytes);

    // Answers a line that was too long to read.
    bool handleOverlongLine();

    bool isProcessing() const { return isProcessing_.load(); }

    // Waits until no reconstruction runs; false when `timeout` passed first.
    bool waitUntilIdle(std::chrono::milliseconds timeout);

    // Ends the loop: waits for the line in hand (a start that sees the stop is undone), cancels the
    // running reconstruction and waits until its processing task has ended (staging folder
    // removed). False when `timeout` passed first.
    bool stop(std::chrono::milliseconds timeout);

  private:
    // Marks a line in hand for stop; false when the loop has been stopped.
    bool beginLine();
    void endLine();
    void handleRequest(const InputJson& request);
    bool replyParseInput(const std::string& description);
    void runSessionProcessing(const std::shared_ptr<PhotogrammetrySession>& session, const InputJson& request,
                              const std::filesystem::path& outputUrl,
                              const std::filesystem::path& tempDirectory);

    PhotogrammetryManager& manager_;
    LineWriter& out_;
    std::mutex lineMutex_;
    std::condition_variable lineEnded_;
    bool handlingLine_ = false;  // guarded by lineMutex_
    bool stopped_ = false;       // guarded by lineMutex_
    // Written by the loop's thread while handlingLine_ is set; read by stop under lineMutex_ while
    // it is clear.
    std::shared_ptr<PhotogrammetrySession> session_;
    std::atomic<bool> isProcessing_{false};
    std::thread processing_;
    std::mutex idleMutex_;
    std::condition_variable idle_;
};

}  // namespace Meshfold
