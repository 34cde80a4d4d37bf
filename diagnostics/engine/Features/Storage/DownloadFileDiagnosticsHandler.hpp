#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/coord/IMonotonicClock.hpp"
#include "base/log/Logger.hpp"
#include "camera/Canon/Operations/ICanonDownloadOperation.hpp"
#include "camera/Canon/Operations/ICanonSdkLifecycleOperation.hpp"
#include "camera/Canon/Operations/ICanonVolumeOperation.hpp"
#include "diagnostics/contract/results/storage/DownloadFileResult.hpp"
#include "diagnostics/engine/DependencyInjection/DiagnosticsServices.hpp"
#include "diagnostics/engine/IDiagnosticsHandler.hpp"
#include "diagnostics/engine/Services/CameraFileLookup.hpp"
#include "diagnostics/engine/Services/DiagnosticsCameraState.hpp"
#include "diagnostics/engine/Services/TempDirectoryCleanup.hpp"
#include "diagnostics/engine/Services/UtcClock.hpp"

namespace Lumiqhost::Diagnostics::Features::Storage {

// "download_file": finds the named file on the named volume of the active camera (names ignoring ASCII
// case), downloads it to "edsdk-download-file/<yyyyMMdd-HHmmssfff of the UTC now>/<fileName as the
// request wrote it>" in the user's private temporary folder (after removing that folder's runs older
// than an hour) and reports size, duration and throughput. The duration covers the download only.
// Errors: "camera_not_connected" (checked first), "invalid_parameters" (a missing or empty volume or
// file name, a file name with a "/", ".", ".." or a NUL), "internal_error" (a failed volume listing),
// "volume_not_found", "file_not_found", "download_failed".
//
// One instance; request thread. The found item's reference is given back on every path, with a fresh
// bounded token, after a failed download's answer and before a successful one's. Exceptions
// (cancellation, a working folder that cannot be made) leave ExecuteAsync after that release.
class DownloadFileDiagnosticsHandler final : public IDiagnosticsHandler {
  public:
    static constexpr std::string_view kSourceContext =
        "Lumiqhost.Diagnostics.Features.Storage.DownloadFileDiagnosticsHandler";
    static constexpr std::string_view kWorkingFolder = "edsdk-download-file";
    static constexpr std::string_view kItemResourceName = "diagnostics-download-file-item";

    struct Collaborators {
        std::shared_ptr<Services::DiagnosticsCameraState> CameraState;
        std::shared_ptr<Canon::Operations::ICanonVolumeOperation> Volumes;
        std::shared_ptr<Canon::Operations::ICanonDownloadOperation> Download;
        std::shared_ptr<Canon::Operations::ICanonSdkLifecycleOperation> Lifecycle;
        std::shared_ptr<Services::CameraFileLookup> FileLookup;
        std::shared_ptr<Services::TempDirectoryCleanup> TempDirectoryCleanup;
        const Lumiq::Coord::IMonotonicClock* Stopwatch = nullptr;
        Services::UtcClock Clock;
        Lumiq::Log::Logger Logger;
        // The system temporary folder; empty: the platform's (TMPDIR honoured).
        std::filesystem::path SystemTemporary;
    };

    struct RequiredParameters {
        std::string VolumeName;
        std::string FileName;
    };

    explicit DownloadFileDiagnosticsHandler(const DependencyInjection::DiagnosticsServices& services);
    explicit DownloadFileDiagnosticsHandler(Collaborators collaborators);

    std::string_view MethodName() const override { return "download_file"; }
    std::string_view Namespace() const override { return "Lumiqhost.Diagnostics.Features.Storage"; }
    std::optional<Contracts::Json::OrderedMap<std::string>> ParameterSchema() const override;
    void ExecuteAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                      Protocol::IDiagnosticsResponseWriter& writer,
                      const Lumiq::Coord::CancellationToken& token) override;

    // Both names when they pass the checks above; none otherwise.
    static std::optional<RequiredParameters> TryDeserializeRequiredParameters(
        const std::optional<Contracts::Json::RawJson>& parameters);
    // "yyyyMMdd-HHmmssfff" of `instant` in UTC.
    static std::string RunFolderName(std::chrono::system_clock::time_point instant);

  private:
    // Prepares the target and downloads: the result to answer, or none after answering the failed
    // download. The caller releases the item.
    std::shared_ptr<const Contracts::Results::Storage::DownloadFileResult> DownloadFoundItem(
        const std::string& id, const RequiredParameters& wanted, const std::string& volumeName,
        const std::shared_ptr<Canon::State::CameraListItem>& camera,
        const Canon::Operations::Results::DirItemInfo& item, Protocol::IDiagnosticsResponseWriter& writer,
        const Lumiq::Coord::CancellationToken& token) const;

    const Collaborators c_;
};

}  // namespace Lumiqhost::Diagnostics::Features::Storage
