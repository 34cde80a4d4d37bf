#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "base/host/IHostApplicationLifetime.hpp"
#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Operations/ICanonDownloadOperation.hpp"
#include "sdk/Canon/ICanonOperationQueue.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

// The process's download operation (see ICanonDownloadOperation). Holds the operation queue, the
// application lifetime (its stopping token bounds the last-resort release of a file stream) and a
// logger; one instance serves the process from any thread.
//
// The target: the camera's file name is device input, so only its last path component is used, and a
// name that is then empty, ".", "..", or holds a NUL fails the download. The next-image settings are
// read and updated in one critical section of the camera item; directories are created outside it.
// The client's NextImageFile and NextImagePath are joined as given (choosing them is the take's job).
//
// The part file: whatever stands under the ".part" name is removed, without following it, before the
// stream is created, and only a regular file is moved to the target name; a target folder must still not
// be writable by other users (between the removal and the creation a link could be put back).
class CanonDownloadOperation final : public ICanonDownloadOperation {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Canon.Operations.Impl.CanonDownloadOperation";
    static constexpr std::uint64_t kChunkSize = 5242880;

    // Where one file goes. FullPath is the directory and file name joined by the platform's path rules.
    struct DownloadFileInfo {
        DownloadFileInfo(bool isMovieDownload, std::string directoryPath, std::string fileName);

        bool IsMovieDownload;
        std::string DirectoryPath;
        std::string FileName;
        std::string FullPath;

        std::string FullPathPart() const { return FullPath + ".part"; }
        std::string FullPathProgress() const { return FullPath + ".prog"; }
    };

    // The stem and the extension ("." and the rest) of a camera file name; no extension when the name is
    // blank or its last "." is its first character or missing.
    struct StemAndExtension {
        std::string Stem;
        std::optional<std::string> Extension;
    };

    CanonDownloadOperation(std::shared_ptr<ICanonOperationQueue> queue,
                           std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime,
                           const Lumiq::Log::LoggerFactory& loggerFactory);

    CanonOperationResult<std::int64_t> DownloadImageAsync(
        EDSDKLib::EdsRef dirItemRef, const Results::DirItemInfo& info,
        const std::shared_ptr<State::CameraListItem>& camera, EDSDKLib::EdsProgressCallback progressCallback,
        const Lumiq::Coord::CancellationToken& monitorToken, const Lumiq::Coord::CancellationToken& token,
        std::string* targetPath) override;
    CanonOperationResult<std::int64_t> DownloadFileAsync(
        EDSDKLib::EdsRef dirItemRef, const Results::DirItemInfo& info,
        const std::shared_ptr<State::CameraListItem>& camera, const std::string& fullPath,
        const std::optional<std::string>& progressPath, EDSDKLib::EdsProgressCallback progressCallback,
        const Lumiq::Coord::CancellationToken& monitorToken,
        const Lumiq::Coord::CancellationToken& token) override;
    CanonOperationResult<> CancelDownloadAsync(EDSDKLib::EdsRef dirItemRef,
                                               const std::shared_ptr<State::CameraListItem>& camera,
                                               const Lumiq::Coord::CancellationToken& token) override;

    // Chooses the target of one camera file and advances the camera's next-image settings; makes the
    // directory. A failure is a result with EdsError 2; an unknown next-image state throws
    // std::logic_error. No SDK call.
    std::variant<DownloadFileInfo, CanonOperationResult<>> TryPreparePaths(
        const Results::DirItemInfo& info, State::CameraListItem& camera) const;
    static StemAndExtension GetStemAndExtension(const std::string& cameraFileName);
    static CanonOperationResult<std::int64_t> BytesResult(std::int64_t bytes);
    // "[d.]hh:mm:ss[.fffffff]".
    static std::string FormatDuration(std::chrono::nanoseconds duration);

  private:
    struct Transfer;
    struct LastResortRelease;

    // How the chunk loop ended, the bytes it moved and the chunks that took.
    enum class ChunkOutcome { Complete, Failed, CancelledByMonitor };
    struct ChunkRun {
        ChunkOutcome Outcome = ChunkOutcome::Complete;
        std::int64_t Downloaded = 0;
        std::int32_t ChunkCount = 0;
    };

    static CanonOperationResult<> CheckIsNotFolder(const Results::DirItemInfo& info,
                                                   const std::string& cameraId);
    void LogDownloadStatistics(const std::string& cameraId, const std::string& fileName, std::int64_t bytes,
                               std::int32_t chunkCount, std::chrono::nanoseconds duration) const;
    CanonOperationResult<> CancelTransferAsync(EDSDKLib::EdsRef dirItemRef, const std::string& cameraId,
                                               const Lumiq::Coord::CancellationToken& token) const;
    CanonOperationResult<> ReleaseStreamAsync(const std::shared_ptr<Transfer>& transfer,
                                              const Lumiq::Coord::CancellationToken& token) const;
    // The steps of DownloadFileAsync, each a queued operation but the last.
    CanonOperationResult<> CreateStreamAsync(const std::shared_ptr<Transfer>& transfer,
                                             const Lumiq::Coord::CancellationToken& token) const;
    CanonOperationResult<> SetProgressCallbackAsync(const std::shared_ptr<Transfer>& transfer,
                                                    EDSDKLib::EdsProgressCallback progressCallback,
                                                    const std::optional<std::string>& progressPath,
                                                    const Lumiq::Coord::CancellationToken& token) const;
    // Downloads chunk after chunk, each joined to `accumulated`, until the file is in, a chunk fails or
    // `monitorToken` cuts it off; a cancellation of `token` propagates.
    ChunkRun DownloadChunksAsync(const std::shared_ptr<Transfer>& transfer, std::int64_t total,
                                 const Lumiq::Coord::CancellationToken& monitorToken,
                                 const Lumiq::Coord::CancellationToken& token,
                                 CanonOperationResult<>& accumulated) const;
    CanonOperationResult<> DownloadChunkAsync(const std::shared_ptr<Transfer>& transfer,
                                              std::int64_t downloaded, std::int64_t chunk, std::int64_t total,
                                              const Lumiq::Coord::CancellationToken& token) const;
    CanonOperationResult<> CompleteDownloadAsync(const std::shared_ptr<Transfer>& transfer,
                                                 const Lumiq::Coord::CancellationToken& token) const;
    // Renames the finished part file over the target.
    CanonOperationResult<> MovePartToTarget(const std::string& cameraId, const std::string& partPath,
                                            const std::string& fullPath) const;
    CanonOperationResult<> ReleaseBeforeDownloadFinishAsync(const std::shared_ptr<Transfer>& transfer,
                                                            const Lumiq::Coord::CancellationToken& token);

    const std::shared_ptr<ICanonOperationQueue> queue_;
    const std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime_;
    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Canon::Operations::Impl
