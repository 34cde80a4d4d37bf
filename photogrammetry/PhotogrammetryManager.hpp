#pragma once
// Starts and runs one reconstruction. create3DModel runs on the command loop's thread: it checks
// the request, stages the photos as links in a fresh private folder, prepares the output path,
// configures the engine and submits the model-file request. processPhotogrammetry runs on the
// processing task's thread: it turns every engine output into reply and console lines, exports
// OBJ and STL copies on completion when asked, removes the staging folder and calls onComplete
// last. Failures are exceptions whose what() is their description.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "photogrammetry/ConfigurationHelper.hpp"
#include "photogrammetry/InputJson.hpp"
#include "photogrammetry/LineWriter.hpp"
#include "photogrammetry/MovedAsideFile.hpp"
#include "photogrammetry/PhotogrammetryEngine.hpp"

namespace Meshfold {

struct StartResult {
    std::shared_ptr<PhotogrammetrySession> session;
    std::filesystem::path outputUrl;
    std::filesystem::path tempDirectory;
};

class PhotogrammetryManager {
  public:
    struct Options {
        // Where the user's private temporary folder is made.
        std::filesystem::path systemTemporary = std::filesystem::temp_directory_path();
        // How long a failed run waits for the engine's stream to end after cancelling it.
        std::chrono::milliseconds drainTimeout{10000};
    };

    PhotogrammetryManager(PhotogrammetryEngine& engine, LineWriter& out, Options options);

    StartResult create3DModel(const InputJson& from);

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
    void convertTo(const std::filesystem::path& inputFile, const std::filesystem::path& outputDirectory,
                   const char* extension, const char* linePrefix);
    void drainAfterFailure(PhotogrammetrySession& session);

    PhotogrammetryEngine& engine_;
    LineWriter& out_;
    ConfigurationHelper configurationHelper_;
    Options options_;
};

}  // namespace Meshfold
