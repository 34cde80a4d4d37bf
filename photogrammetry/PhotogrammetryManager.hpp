#pragma once
// Starts and runs one reconstruction. create3DModel runs on the command loop's thread: it checks
// the request, stages the photos as links in a fresh private folder, prepares the output path,
// configures the engine and submits the model-file request. processPhotogrammetry runs on the
// processing task's thread: it turns every engine output into reply and console lines, exports
// OBJ and STL copies on completion when asked, removes the staging folder and calls onComplete
// last. Failures are exceptions whose what() is their description.
//
// Staging folders are named "<pid>-<UUID>" after the process that made them, inside the user's
// private temporary folder, so that one left by a process that was killed can be told apart from
// one in use and swept (sweepAbandonedStagingFolders, at start). requestStop may be called from
// any thread; a start that sees it is undone (see create3DModel).
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "photogrammetry/ConfigurationHelper.hpp"
#include "photogrammetry/InputJson.hpp"
#include "photogrammetry/LineWriter.hpp"
#include "photogrammetry/ModelAsset.hpp"
#include "photogrammetry/MovedAsideFile.hpp"
#include "photogrammetry/PhotogrammetryEngine.hpp"

namespace Meshfold {

struct StartResult {
    std::shared_ptr<PhotogrammetrySession> session;
    std::filesystem::path outputUrl;
    std::filesystem::path tempDirectory;
};

// The failure of a start that a stop request ended.
class StopRequested : public std::runtime_error {
  public:
    StopRequested() : std::runtime_error("Meshfold is stopping; the request was not started") {}
};

class PhotogrammetryManager {
  public:
    struct Options {
        // Where the user's private temporary folder is made; when empty, the system's temporary
        // folder, looked up each time it is needed (a missing one then fails that request only).
        std::optional<std::filesystem::path> systemTemporary;
        // How long a failed run waits for the engine's stream to end after cancelling it.
        std::chrono::milliseconds drainTimeout{10000};
        // How the OBJ and STL copies reach the disk.
        FileWriteCalls copyWrites{};
    };

    PhotogrammetryManager(PhotogrammetryEngine& engine, LineWriter& out, Options options);

    // A start that sees a stop request (before the engine session is made, or right after the
    // request was submitted: the session is then cancelled and drained) fails with StopRequested,
    // and its clean-up puts the previous model back.
    StartResult create3DModel(const InputJson& from);

    // Makes every later start fail with StopRequested. Any thread.
    void requestStop() { stopRequested_.store(true); }
    bool stopRequested() const { return stopRequested_.load(); }

    // Removes the staging folders in the user's temporary folder whose process is no longer alive
    // (or is this one: at start it has none yet). Only folders named "<pid>-<UUID>" and owned by
    // this user are touched, never through a link. Never fails; a folder that cannot be removed
    // gets the warning line of cleanupTempDirectory.
    void sweepAbandonedStagingFolders();

    // A fresh staging folder of links to the jpg and png photos of `inputFolder`, in file-browser
    // order. A failure after the folder was made removes it first.
    std::filesystem::path prepareImagesForSessionAsync(const std::filesystem::path& inputFolder);

    // The jpg and png entries (extension in any case) of the top level of `folder`, hidden ones
    // left out, sorted stably in file-browser order of their names.
    static std::vector<std::filesystem::path> PhotosInBrowserOrder(const std::filesystem::path& folder);

    void ensureDirectoryExists(const std::filesystem::path& forFile);

    // Moves a file or link at `at` aside (see MovedAsideFile); a folder there is refused.
    MovedAsideFile removeExistingFile(const std::filesystem::path& at);

    // Never fails; calls onComplete as its very last step.
    void processPhotogrammetry(const std::shared_ptr<PhotogrammetrySession>& session,
                               const InputJson& message, const std::filesystem::path& outputUrl,
                               const std::filesystem::path& tempDirectory,
                               const std::function<void()>& onComplete);

    void handleSessionOutput(const PhotogrammetryOutput& output, const InputJson& message,
                             const std::filesystem::path& outputUrl,
                             std::chrono::steady_clock::time_point startTime);

    void handleProcessingComplete(const std::filesystem::path& outputUrl, std::optional<bool> isCrossPlatform,
                                  std::chrono::steady_clock::time_point startTime);

    // Never fails; writes "Cleaned up temp directory: " or a warning line.
    void cleanupTempDirectory(const std::filesystem::path& tempDirectory);

    // The export step: OBJ and STL copies beside the model file, written at the same time.
    void exportCopies(const std::filesystem::path& modelFile);

    void convertToObj(const std::filesystem::path& inputFile, const std::filesystem::path& outputDirectory);
    void convertToStl(const std::filesystem::path& inputFile, const std::filesystem::path& outputDirectory);

    // outputDirectory joined with the model file's name without its last extension, plus "." + extension.
    static std::filesystem::path CopyDestination(const std::filesystem::path& inputFile,
                                                 const std::filesystem::path& outputDirectory,
                                                 const char* extension);

    // "file://" followed by the absolute path, percent-encoded where a URL needs it.
    static std::string FileUrlText(const std::filesystem::path& absolutePath);

  private:
    std::filesystem::path userTemporaryDirectory() const;
    void throwIfStopRequested(PhotogrammetrySession* submitted);
    void convertTo(const std::filesystem::path& inputFile, const std::filesystem::path& outputDirectory,
                   const char* extension, const char* linePrefix);
    void drainAfterFailure(PhotogrammetrySession& session);

    PhotogrammetryEngine& engine_;
    LineWriter& out_;
    ConfigurationHelper configurationHelper_;
    Options options_;
    std::atomic<bool> stopRequested_{false};
};

}  // namespace Meshfold
