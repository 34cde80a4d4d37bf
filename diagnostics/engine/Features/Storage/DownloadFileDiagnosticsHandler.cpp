/*
 * Answers a request to copy one file from the camera to a local folder. ExecuteAsync runs its
 * checks in a fixed order, camera, parameters, volume, file, and the first one that fails has its
 * error written and ends the request. DownloadFoundItem then prepares the folder, times the
 * transfer and builds the result, while ExecuteAsync keeps hold of the item's reference and gives
 * it back. All per-request data lives in locals; the collaborators are fixed at construction.
 */
#include "diagnostics/engine/Features/Storage/DownloadFileDiagnosticsHandler.hpp"

#include <fmt/format.h>

#include <utility>

#include "base/coord/ScopeExit.hpp"
#include "base/coord/SystemMonotonicClock.hpp"
#include "diagnostics/engine/Services/ActiveCameraRequirement.hpp"
#include "diagnostics/engine/Services/DiagnosticsWorkingDirectory.hpp"
#include "diagnostics/engine/Services/NamedVolumeRequirement.hpp"
#include "diagnostics/engine/Services/SdkReferenceRelease.hpp"
#include "diagnostics/engine/Services/VolumeNameResolver.hpp"

namespace Lumiqhost::Diagnostics::Features::Storage {

using Contracts::Results::Storage::DownloadFileResult;
using Lumiq::Coord::CancellationToken;
using Services::DiagnosticsWorkingDirectory;

namespace {

// A bare file name: no folder part, not "." or "..", no NUL.
bool IsPlainFileName(const std::string& name) {
    // The name becomes the last component of the local target path, so it must not change the
    // folder: "a/b" would point into a subfolder, ".." to the parent, and a name starting with "/"
    // would replace the folder altogether when joined. A NUL would cut the path short in C calls.
    // The empty name passes here and is refused by the caller.
    return name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

// Fills the collaborators from the shared services. A null clock falls back to the system
// monotonic clock, and the empty last member leaves the choice of temporary folder to the
// platform.
DownloadFileDiagnosticsHandler::DownloadFileDiagnosticsHandler(
    const DependencyInjection::DiagnosticsServices& services)
    : DownloadFileDiagnosticsHandler(Collaborators{
          services.CameraState,
          services.Camera.VolumeOperation,
          services.Camera.DownloadOperation,
          services.Camera.SdkLifecycleOperation,
          services.CameraFileLookup,
          services.TempDirectoryCleanup,
          services.Clock != nullptr ? services.Clock : &Lumiq::Coord::SystemMonotonicClock::Instance(),
          Services::SystemUtcClock(),
          services.Loggers->CreateLogger(kSourceContext),
          {}}) {}

DownloadFileDiagnosticsHandler::DownloadFileDiagnosticsHandler(Collaborators collaborators)
    : c_(std::move(collaborators)) {}

std::optional<Contracts::Json::OrderedMap<std::string>> DownloadFileDiagnosticsHandler::ParameterSchema()
    const {
    // Both types stand without the "?" that marks an optional parameter, matching the parser
    // below, which refuses a request lacking either name.
    return Contracts::Json::OrderedMap<std::string>{{"volumeName", "string"}, {"fileName", "string"}};
}

std::optional<DownloadFileDiagnosticsHandler::RequiredParameters>
DownloadFileDiagnosticsHandler::TryDeserializeRequiredParameters(
    const std::optional<Contracts::Json::RawJson>& parameters) {
    auto volumeName = Services::VolumeNameResolver::TryParseVolumeName(parameters);
    if (!volumeName) {
        return std::nullopt;
    }
    // The dereference has no check of its own: it relies on a parsed volume name implying that
    // parameters are present. A file name of another JSON type is refused, not converted to text.
    const Lumiq::Json::JsonValue* fileName = parameters->Value().Find("fileName");
    if (fileName == nullptr || !fileName->IsString() || fileName->GetString().empty() ||
        !IsPlainFileName(fileName->GetString())) {
        return std::nullopt;
    }
    return RequiredParameters{std::move(*volumeName), fileName->GetString()};
}

// Splits the instant into a calendar day and the time since its midnight, so no time zone or C
// library call is involved. Fixed widths make names sort by time: 14:07:09.042 gives the part
// "140709042". Flooring, unlike truncation, also keeps the time of day non-negative for instants
// before 1970.
std::string DownloadFileDiagnosticsHandler::RunFolderName(std::chrono::system_clock::time_point instant) {
    using namespace std::chrono;
    const auto milliseconds = floor<std::chrono::milliseconds>(instant);
    const auto day = floor<days>(milliseconds);
    const year_month_day date(day);
    const hh_mm_ss time(milliseconds - day);
    return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}{:03}", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                       time.hours().count(), time.minutes().count(), time.seconds().count(),
                       time.subseconds().count());
}

void DownloadFileDiagnosticsHandler::ExecuteAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                                                  Protocol::IDiagnosticsResponseWriter& writer,
                                                  const CancellationToken& token) {
    const std::string id = request.Id().value_or(std::string());
    const auto camera = Services::ActiveCameraRequirement::RequireActiveCamera(*c_.CameraState, writer, id);
    // The requirement helpers get the writer and id so that they can answer a failure themselves;
    // writing here as well would answer the request twice.
    if (!camera) {
        return;
    }
    const auto wanted = TryDeserializeRequiredParameters(request.Parameters());
    if (!wanted) {
        writer.WriteErrorAsync(
            id, "invalid_parameters",
            "volumeName and fileName are required. fileName must not contain path separators.");
        return;
    }
    const auto volume = Services::NamedVolumeRequirement::RequireNamedVolume(
        *c_.Volumes, camera, wanted->VolumeName, writer, id, token);
    if (!volume) {
        return;
    }
    // From here on the volume is named as the camera spells it, which may differ in case from the
    // request; a volume without a name is reported as empty text.
    const std::string volumeName = volume->Name().value_or(std::string());
    const auto found = c_.FileLookup->FindFileByNameAsync(camera, volume, wanted->FileName, token);
    if (!found) {
        writer.WriteErrorAsync(id, "file_not_found",
                               "File '" + wanted->FileName + "' not found on volume '" + volumeName + "'.");
        return;
    }
    std::shared_ptr<const DownloadFileResult> result;
    {
        // The inner block exists for this guard: it runs at the closing brace, also when the
        // download throws, so the reference is back before the success response is written. A
        // failed download is answered inside the block, hence before the release.
        const Lumiq::Coord::ScopeExit release([&] {
            Services::SdkReferenceRelease::Release(*c_.Lifecycle, found->ItemReference(), kItemResourceName,
                                                   true, c_.Logger);
        });
        result = DownloadFoundItem(id, *wanted, volumeName, camera, *found, writer, token);
    }
    if (result) {
        writer.WriteResponseAsync(id, result);
    }
}

std::shared_ptr<const DownloadFileResult> DownloadFileDiagnosticsHandler::DownloadFoundItem(
    const std::string& id, const RequiredParameters& wanted, const std::string& volumeName,
    const std::shared_ptr<Canon::State::CameraListItem>& camera,
    const Canon::Operations::Results::DirItemInfo& item, Protocol::IDiagnosticsResponseWriter& writer,
    const CancellationToken& token) const {
    const auto base = c_.SystemTemporary.empty()
                          ? DiagnosticsWorkingDirectory::Prepare(kWorkingFolder)
                          : DiagnosticsWorkingDirectory::Prepare(c_.SystemTemporary, kWorkingFolder);
    // Old runs are removed before this request's own folder is made, so the cleanup works on what
    // earlier runs left behind.
    c_.TempDirectoryCleanup->CleanupOldDirectories(base);
    const auto folder = DiagnosticsWorkingDirectory::PrepareRunFolder(base, RunFolderName(c_.Clock()));
    const std::string target = (folder / wanted.FileName).string();

    // Timing starts after the folder work and stops before the outcome is examined, so neither
    // cleanup nor the answer counts. The monotonic clock keeps the duration right when the wall
    // clock is adjusted.
    const std::int64_t started = c_.Stopwatch->GetTimestamp();
    const auto downloaded = c_.Download->DownloadFileAsync(
        item.ItemReference(), item, camera, target, std::nullopt, nullptr, CancellationToken::None(), token);
    const auto elapsed = c_.Stopwatch->GetElapsedTime(started);
    if (downloaded.IsFailure()) {
        writer.WriteErrorAsync(id, "download_failed", "Download failed: " + downloaded.Message());
        return nullptr;
    }
    const std::int64_t bytes = downloaded.ResultData();
    // A transfer shorter than 1 ms truncates to 0 and is raised to 1, which keeps the division
    // below from dividing by zero.
    const std::int64_t durationMs =
        std::max<std::int64_t>(1, std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    // Mebibytes per second: 5242880 bytes in 2000 ms are 5 MiB in 2 s, so 2.5. It uses the rounded
    // duration, so the reported figures agree with each other.
    const double throughput = bytes == 0 ? 0.0
                                         : static_cast<double>(bytes) / 1024.0 / 1024.0 /
                                               (static_cast<double>(durationMs) / 1000.0);
    return std::make_shared<DownloadFileResult>(volumeName, wanted.FileName, bytes, durationMs, throughput,
                                                target);
}

}  // namespace Lumiqhost::Diagnostics::Features::Storage
