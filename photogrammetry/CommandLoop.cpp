#include "photogrammetry/CommandLoop.hpp"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "base/text/Utf8.hpp"
#include "photogrammetry/JsonHelpers.hpp"
#include "photogrammetry/LineReader.hpp"
#include "photogrammetry/OutputJson.hpp"

namespace Meshfold {

CommandLoop::~CommandLoop() {
    if (processing_.joinable()) {
        processing_.join();
    }
}

void CommandLoop::runCommandLoop(int inputFd) {
    LineReader reader(inputFd);
    std::string line;
    while (true) {
        LineReader::Result result = reader.ReadLine(line);
        if (result == LineReader::Result::End) {
            return;
        }
        bool goOn = result == LineReader::Result::Line ? handleLine(line) : handleOverlongLine();
        if (!goOn) {
            return;
        }
    }
}

bool CommandLoop::beginLine() {
    std::lock_guard lock(lineMutex_);
    handlingLine_ = !stopped_;
    return handlingLine_;
}

void CommandLoop::endLine() {
    std::lock_guard lock(lineMutex_);
    handlingLine_ = false;
    lineEnded_.notify_all();
}

bool CommandLoop::handleLine(std::string_view bytes) {
    if (!beginLine()) {
        return false;
    }
    bool goOn = true;
    try {
        // Invalid UTF-8 becomes U+FFFD here, so the text is always valid UTF-8.
        handleRequest(InputJson::Decode(Lumiq::Text::RepairUtf8(bytes)));
    } catch (const std::exception& error) {
        goOn = replyParseInput(DescribeReadFailure(error));
    }
    endLine();
    return goOn;
}

bool CommandLoop::handleOverlongLine() {
    if (!beginLine()) {
        return false;
    }
    bool goOn =
        replyParseInput(fmt::format("The input line is longer than {} bytes.", LineReader::kMaxLineBytes));
    endLine();
    return goOn;
}

bool CommandLoop::replyParseInput(const std::string& description) {
    try {
        printJson(out_, ErrorJson{.errorCode = "parse-input",
                                  .errorMessage = "Failed to parse input with error: " + description});
        return true;
    } catch (const std::exception& error) {
        out_.printLine(std::string("Unexpected error, reason: ") + error.what());
        return false;
    }
}

void CommandLoop::handleRequest(const InputJson& request) {
    if (request.code == "create3DModel") {
        if (isProcessing_.load()) {
            printJson(out_,
                      ErrorJson{.errorCode = "busy",
                                .errorMessage = "A session is already in progress. Send cancel first."});
            return;
        }
        out_.printLine("Starting new session");
        StartResult started = manager_.create3DModel(request);
        session_ = started.session;
        if (processing_.joinable()) {
            processing_.join();  // the previous run has already cleared the busy flag
        }
        isProcessing_.store(true);
        try {
            processing_ = std::thread(&CommandLoop::runSessionProcessing, this, started.session, request,
                                      started.outputUrl, started.tempDirectory);
        } catch (...) {
            started.session->cancel();
            manager_.cleanupTempDirectory(started.tempDirectory);
            isProcessing_.store(false);
            throw;
        }
        return;
    }
    if (request.code == "cancel") {
        out_.printLine("Cancelling running session");
        if (session_) {
            session_->cancel();
        }
        return;
    }
    printJson(out_, ErrorJson{.errorCode = "unknown-code",
                              .errorMessage = "Unknown message code: " + request.code});
}

void CommandLoop::runSessionProcessing(const std::shared_ptr<PhotogrammetrySession>& session,
                                       const InputJson& request, const std::filesystem::path& outputUrl,
                                       const std::filesystem::path& tempDirectory) {
    manager_.processPhotogrammetry(session, request, outputUrl, tempDirectory, [this] {
        std::lock_guard lock(idleMutex_);
        isProcessing_.store(false);
        idle_.notify_all();
    });
}

bool CommandLoop::waitUntilIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(idleMutex_);
    return idle_.wait_for(lock, timeout, [this] { return !isProcessing_.load(); });
}

bool CommandLoop::stop(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    manager_.requestStop();
    std::unique_lock line(lineMutex_);
    stopped_ = true;
    if (!lineEnded_.wait_until(line, deadline, [this] { return !handlingLine_; })) {
        return false;
    }
    if (isProcessing_.load() && session_) {
        session_->cancel();
    }
    line.unlock();
    std::unique_lock lock(idleMutex_);
    return idle_.wait_until(lock, deadline, [this] { return !isProcessing_.load(); });
}

}  // namespace Meshfold
