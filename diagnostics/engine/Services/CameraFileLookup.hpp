#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/coord/CancellationToken.hpp"
#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Operations/ICanonDirectoryOperation.hpp"
#include "camera/Canon/Operations/ICanonSdkLifecycleOperation.hpp"
#include "camera/Canon/Operations/Results/DirItemInfo.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraVolumeInfo.hpp"
#include "sdk/Canon/ICanonOperationQueue.hpp"
#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Diagnostics::Services {

// Finds a file by name on a camera volume: a depth-first, pre-order walk in the SDK's child order, the
// first file whose name equals the wanted one ignoring ASCII case winning. Folders are descended into,
// never matched; folders are listed down to depth 9 below the volume (a folder met at depth 10 is not
// listed and gives one Warning).
//
// Every SDK call is one queued operation ("GetChildCountAsync", "GetChildAtIndexAsync", the directory
// operation's item info), awaited before the next. The one reference handed back, the found file's
// (`ItemReference` of the result), belongs to the caller; every other reference the walk obtained has
// been given back by then, on every path: a child is released with a fresh bounded token after its
// look (also when the look threw), and a child the SDK hands over after the caller stopped waiting is
// released by the queued call itself. A failed count or child call counts as nothing there.
//
// Any thread; keeps no state between calls. Cancellation of `token` ends the walk with
// OperationCanceledException after the references in hand have been given back.
class CameraFileLookup {
  public:
    static constexpr std::string_view kSourceContext = "Lumiqhost.Diagnostics.Services.CameraFileLookup";
    static constexpr std::int32_t kMaxDepth = 10;
    static constexpr std::string_view kReferenceName = "CameraFileLookupRef";

    CameraFileLookup(std::shared_ptr<Canon::ICanonOperationQueue> queue,
                     std::shared_ptr<Canon::Operations::ICanonSdkLifecycleOperation> lifecycle,
                     std::shared_ptr<Canon::Operations::ICanonDirectoryOperation> directory,
                     const Lumiq::Log::LoggerFactory& loggers);

    // The walk of a volume. Its reference is read inside each queued call on it, so a volume whose
    // listing was given back meanwhile (reference 0) is never handed to the SDK: it has no file.
    std::optional<Canon::Operations::Results::DirItemInfo> FindFileByNameAsync(
        const std::shared_ptr<Canon::State::CameraListItem>& camera,
        const std::shared_ptr<const Canon::State::CameraVolumeInfo>& volume, std::string_view fileName,
        const Lumiq::Coord::CancellationToken& token) const;

    // The whole walk of a volume, every file whose name equals the wanted one kept, in walk order; the
    // references of all of them belong to the caller. A walk cut short by an exception gives back the
    // ones it had kept.
    std::vector<Canon::Operations::Results::DirItemInfo> FindAllFilesByNameAsync(
        const std::shared_ptr<Canon::State::CameraListItem>& camera,
        const std::shared_ptr<const Canon::State::CameraVolumeInfo>& volume, std::string_view fileName,
        const Lumiq::Coord::CancellationToken& token) const;

    // The walk below `parent` (a reference the caller keeps), which sits at `depth`.
    std::optional<Canon::Operations::Results::DirItemInfo> FindFileByNameCoreAsync(
        const std::shared_ptr<Canon::State::CameraListItem>& camera, EDSDKLib::EdsRef parent,
        std::string_view fileName, std::int32_t depth, const Lumiq::Coord::CancellationToken& token) const;

  private:
    // A volume (read when the call runs) or a plain reference.
    struct Parent {
        std::shared_ptr<const Canon::State::CameraVolumeInfo> Volume;
        EDSDKLib::EdsRef Reference = nullptr;
        EDSDKLib::EdsRef Current() const { return Volume ? Volume->VolumeRef() : Reference; }
    };

    std::optional<Canon::Operations::Results::DirItemInfo> Search(
        const std::shared_ptr<Canon::State::CameraListItem>& camera, const Parent& parent,
        std::string_view fileName, std::int32_t depth, const Lumiq::Coord::CancellationToken& token,
        std::vector<Canon::Operations::Results::DirItemInfo>* all = nullptr) const;
    // -1 when the queued call failed.
    std::int32_t GetChildCountAsync(const Parent& parent, const Lumiq::Coord::CancellationToken& token) const;
    // Null when the queued call failed.
    EDSDKLib::EdsRef GetChildAtIndexAsync(const Parent& parent, std::int32_t index,
                                          const Lumiq::Coord::CancellationToken& token) const;
    void ReleaseAsync(EDSDKLib::EdsRef reference) const noexcept;

    const std::shared_ptr<Canon::ICanonOperationQueue> queue_;
    const std::shared_ptr<Canon::Operations::ICanonSdkLifecycleOperation> lifecycle_;
    const std::shared_ptr<Canon::Operations::ICanonDirectoryOperation> directory_;
    Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Diagnostics::Services
