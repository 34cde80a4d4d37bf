#include "photogrammetry/PhotogrammetryManager.hpp"

#include <fmt/format.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <exception>
#include <future>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/text/AsciiCase.hpp"
#include "base/util/UserTemporaryDirectory.hpp"
#include "photogrammetry/CustomError.hpp"
#include "photogrammetry/FileBrowserOrder.hpp"
#include "photogrammetry/JsonHelpers.hpp"
#include "photogrammetry/ModelAsset.hpp"
#include "photogrammetry/OutputJson.hpp"
#include "photogrammetry/Uuid.hpp"

namespace Meshfold {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// "<pid>-<UUID>" with the upper-case canonical UUID: the pid, or nothing when `name` is not one.
std::optional<pid_t> StagingFolderOwner(std::string_view name) {
    const size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || !IsUpperCaseUuid(name.substr(dash + 1))) {
        return std::nullopt;
    }
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
    if (error != std::errc() || end != name.data() + dash) {
        return std::nullopt;
    }
    return pid;
}

bool ProcessIsAlive(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

bool IsPhotoName(const std::string& name) {
    if (name.size() < 4) {
        return false;
    }
    const std::string ext = Lumiq::Text::ToLowerAscii(std::string_view(name).substr(name.size() - 4));
    return ext == ".jpg" || ext == ".png";
}

}  // namespace

PhotogrammetryManager::PhotogrammetryManager(PhotogrammetryEngine& engine, LineWriter& out, Options options)
    : engine_(engine), out_(out), configurationHelper_(out), options_(std::move(options)) {}

StartResult PhotogrammetryManager::create3DModel(const InputJson& from) {
    if (!engine_.isSupported()) {
        throw CustomError(CustomError::Case::objectCaptureNotSupported);
    }
    if (!from.inputFolder || !from.outputPath || !from.detail) {
        throw CustomError(CustomError::Case::missingRequiredParameter);
    }
    out_.printLine("Going to assemble model from images at " + *from.inputFolder);
    out_.printLine("Using parameters " + from.Describe());

    fs::path tempDirectory = prepareImagesForSessionAsync(fs::path(*from.inputFolder));
    try {
        fs::path outputUrl = fs::absolute(fs::path(*from.outputPath));
        ensureDirectoryExists(outputUrl);
        MovedAsideFile previousModel = removeExistingFile(outputUrl);
        Configuration configuration = configurationHelper_.createConfig(from);
        throwIfStopRequested(nullptr);
        std::shared_ptr<PhotogrammetrySession> session = engine_.create(tempDirectory, configuration);
        ModelDetail detail = configurationHelper_.modelDetailFrom(*from.detail);
        session->process({ModelFileRequest{.url = outputUrl, .detail = detail}});
        throwIfStopRequested(session.get());
        previousModel.Discard();
        return StartResult{std::move(session), std::move(outputUrl), tempDirectory};
    } catch (...) {
        cleanupTempDirectory(tempDirectory);
        throw;
    }
}

void PhotogrammetryManager::throwIfStopRequested(PhotogrammetrySession* submitted) {
    if (!stopRequested_.load()) {
        return;
    }
    if (submitted != nullptr) {
        // The engine may already write at the output path: it must be done before the previous
        // model is put back there.
        drainAfterFailure(*submitted);
    }
    throw StopRequested();
}

fs::path PhotogrammetryManager::userTemporaryDirectory() const {
    fs::path systemTemporary =
        options_.systemTemporary ? *options_.systemTemporary : fs::temp_directory_path();
    return Lumiqhost::Utils::UserTemporaryDirectory(systemTemporary, "meshfold-");
}

void PhotogrammetryManager::sweepAbandonedStagingFolders() {
    fs::path userTemporary;
    try {
        userTemporary = userTemporaryDirectory();
    } catch (const std::exception&) {
        return;  // nothing can have been staged there; a request reports the folder's problem
    }
    std::error_code error;
    for (fs::directory_iterator it(userTemporary, error), end; !error && it != end; it.increment(error)) {
        std::optional<pid_t> owner = StagingFolderOwner(it->path().filename().string());
        struct stat info {};
        if (!owner || ::lstat(it->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::getuid()) {
            continue;
        }
        if (*owner == ::getpid() || !ProcessIsAlive(*owner)) {
            std::error_code removal;
            fs::remove_all(it->path(), removal);
            if (removal) {
                out_.printLine(fmt::format("Warning: could not remove temp directory {}: {}",
                                           it->path().string(), removal.message()));
            }
        }
    }
}

fs::path PhotogrammetryManager::prepareImagesForSessionAsync(const fs::path& inputFolder) {
    fs::path staging = userTemporaryDirectory() / (std::to_string(::getpid()) + "-" + NewUpperCaseUuid());
    Lumiqhost::Utils::CreatePrivateDirectory(staging);
    try {
        std::vector<fs::path> photos = PhotosInBrowserOrder(fs::absolute(inputFolder));
        for (const fs::path& photo : photos) {
            fs::create_symlink(photo, staging / photo.filename());
        }
    } catch (...) {
        cleanupTempDirectory(staging);
        throw;
    }
    return staging;
}

std::vector<fs::path> PhotogrammetryManager::PhotosInBrowserOrder(const fs::path& folder) {
    std::vector<fs::path> photos;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (!name.empty() && name[0] != '.' && IsPhotoName(name)) {
            photos.push_back(entry.path());
        }
    }
    std::stable_sort(photos.begin(), photos.end(), [](const fs::path& left, const fs::path& right) {
        return FileBrowserCompare(left.filename().string(), right.filename().string()) < 0;
    });
    return photos;
}

void PhotogrammetryManager::ensureDirectoryExists(const fs::path& forFile) {
    fs::path folder = forFile.parent_path();
    if (folder.empty() || fs::exists(fs::symlink_status(folder))) {
        return;
    }
    fs::create_directories(folder);
}

MovedAsideFile PhotogrammetryManager::removeExistingFile(const fs::path& at) {
    fs::file_status status = fs::symlink_status(at);
    if (!fs::exists(status)) {
        return MovedAsideFile();
    }
    if (!fs::is_regular_file(status) && !fs::is_symlink(status)) {
        throw fs::filesystem_error("something other than a file is at the output path", at,
                                   std::make_error_code(std::errc::is_a_directory));
    }
    return MovedAsideFile(at);
}

void PhotogrammetryManager::processPhotogrammetry(const std::shared_ptr<PhotogrammetrySession>& session,
                                                  const InputJson& message, const fs::path& outputUrl,
                                                  const fs::path& tempDirectory,
                                                  const std::function<void()>& onComplete) {
    Clock::time_point startTime = Clock::now();
    std::optional<std::string> failure;
    bool streamFailed = false;
    try {
        PhotogrammetryOutput output;
        while (true) {
            PhotogrammetrySession::Next next;
            try {
                next = session->nextOutput(output, Clock::time_point::max());
            } catch (...) {
                streamFailed = true;
                throw;
            }
            if (next != PhotogrammetrySession::Next::Output) {
                break;
            }
            handleSessionOutput(output, message, outputUrl, startTime);
        }
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "unknown failure";
    }
    if (failure) {
        try {
            printJson(out_, ErrorJson{.errorCode = "session-error", .errorMessage = *failure});
        } catch (const std::exception& error) {
            out_.printLine(std::string("Output: ERROR = ") + error.what());
        }
        if (!streamFailed) {
            drainAfterFailure(*session);
        }
    }
    cleanupTempDirectory(tempDirectory);
    onComplete();
}

void PhotogrammetryManager::drainAfterFailure(PhotogrammetrySession& session) {
    session.cancel();
    Clock::time_point deadline = Clock::now() + options_.drainTimeout;
    PhotogrammetryOutput ignored;
    try {
        while (session.nextOutput(ignored, deadline) == PhotogrammetrySession::Next::Output) {
        }
    } catch (const std::exception&) {
        // A failing stream has ended too.
    }
}

void PhotogrammetryManager::handleSessionOutput(const PhotogrammetryOutput& output, const InputJson& message,
                                                const fs::path& outputUrl, Clock::time_point startTime) {
    switch (output.kind) {
        case OutputKind::RequestError:
            printJson(out_, ErrorJson{.errorCode = "requestError", .errorMessage = output.error});
            return;
        case OutputKind::RequestComplete:
            printJson(out_, CodeReply("requestComplete"));
            return;
        case OutputKind::RequestProgress:
            printJson(out_, DoubleJson{.code = "requestProgress", .value = output.fractionComplete});
            return;
        case OutputKind::RequestProgressInfo:
            printJson(out_, RequestProgressInfoJson{.info = output.progressInfo.Describe()});
            return;
        case OutputKind::InvalidSample:
            out_.printLine(fmt::format("INVALID SAMPLE: {}, {}", output.sampleId, output.reason));
            printJson(out_, InvalidSampleJson{.sampleId = std::to_string(output.sampleId),
                                              .reason = output.reason});
            return;
        case OutputKind::SkippedSample:
            printJson(out_, IntJson{.code = "skippedSample", .value = output.sampleId});
            return;
        case OutputKind::InputComplete:
            printJson(out_, CodeReply("inputComplete"));
            return;
        case OutputKind::ProcessingComplete:
            handleProcessingComplete(outputUrl, message.isCrossPlatform, startTime);
            return;
        case OutputKind::ProcessingCancelled:
            printJson(out_, CodeReply("processingCancelled"));
            return;
        case OutputKind::AutomaticDownsampling:
            printJson(out_, CodeReply("automaticDownsampling"));
            return;
        case OutputKind::StitchingIncomplete:
            printJson(out_, CodeReply("stitchingIncomplete"));
            return;
        case OutputKind::Other:
            break;
    }
    out_.printLine("UNRECOGNIZED OUTPUT: " + output.Describe());
}

void PhotogrammetryManager::handleProcessingComplete(const fs::path& outputUrl,
                                                     std::optional<bool> isCrossPlatform,
                                                     Clock::time_point startTime) {
    if (isCrossPlatform.value_or(false)) {
        exportCopies(outputUrl);
    }
    auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - startTime);
    printJson(out_,
              DoubleJson{.code = "timeTaken", .value = static_cast<double>(elapsed.count()) / 1000000000.0});
    printJson(out_, CodeReply("processingComplete"));
}

void PhotogrammetryManager::cleanupTempDirectory(const fs::path& tempDirectory) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(tempDirectory, error))) {
        return;
    }
    fs::remove_all(tempDirectory, error);
    if (error) {
        out_.printLine(fmt::format("Warning: could not remove temp directory {}: {}", tempDirectory.string(),
                                   error.message()));
        return;
    }
    out_.printLine("Cleaned up temp directory: " + tempDirectory.string());
}

void PhotogrammetryManager::exportCopies(const fs::path& modelFile) {
    fs::path outputDirectory = modelFile.parent_path();
    std::future<void> objTask =
        std::async(std::launch::async, [&] { convertToObj(modelFile, outputDirectory); });
    std::future<void> stlTask =
        std::async(std::launch::async, [&] { convertToStl(modelFile, outputDirectory); });
    std::exception_ptr objFailure;
    try {
        objTask.get();
    } catch (...) {
        objFailure = std::current_exception();
    }
    // The STL task is always waited for, so that no export outlives the run.
    std::exception_ptr stlFailure;
    try {
        stlTask.get();
    } catch (...) {
        stlFailure = std::current_exception();
    }
    if (objFailure) {
        std::rethrow_exception(objFailure);
    }
    if (stlFailure) {
        std::rethrow_exception(stlFailure);
    }
}

void PhotogrammetryManager::convertToObj(const fs::path& inputFile, const fs::path& outputDirectory) {
    convertTo(inputFile, outputDirectory, "obj", "Output OBJ file: ");
}

void PhotogrammetryManager::convertToStl(const fs::path& inputFile, const fs::path& outputDirectory) {
    convertTo(inputFile, outputDirectory, "stl", "Output STL file: ");
}

void PhotogrammetryManager::convertTo(const fs::path& inputFile, const fs::path& outputDirectory,
                                      const char* extension, const char* linePrefix) {
    ModelAsset asset = ModelAsset::Load(inputFile);
    fs::path destination = CopyDestination(inputFile, outputDirectory, extension);
    asset.Export(destination, options_.copyWrites);
    out_.printLine(linePrefix + FileUrlText(fs::absolute(destination)));
}

fs::path PhotogrammetryManager::CopyDestination(const fs::path& inputFile, const fs::path& outputDirectory,
                                                const char* extension) {
    return outputDirectory / (inputFile.stem().string() + "." + extension);
}

std::string PhotogrammetryManager::FileUrlText(const fs::path& absolutePath) {
    static constexpr std::string_view kKept = "-._~/!$&'()*+,;=:@";
    std::string url = "file://";
    for (char c : absolutePath.string()) {
        auto byte = static_cast<unsigned char>(c);
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     kKept.find(c) != std::string_view::npos;
        url += plain ? std::string(1, c) : fmt::format("%{:02X}", byte);
    }
    return url;
}

}  // namespace Meshfold
