/*
 * Lists a camera's volumes and formats one of them, with each SDK read or format call made inside
 * a function handed to the operation queue. A listing first takes the camera's stored records and
 * clears them; the queued step then reads a reference and the volume data for each index, and the
 * calling side wraps those reads in records and stores them on the camera. Until records exist,
 * the raw references belong to the step or to the hand-off it shares with its caller, and the
 * hand-off's mutex settles which of the two gives them back.
 */
#include "camera/Canon/Operations/Impl/CanonVolumeOperation.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "camera/Canon/Operations/Impl/OperationTrace.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraVolumeInfo.hpp"
#include "edsdk/EDSDK.h"
#include "sdk/EDSDKLib/EDSDK.hpp"
#include "sdk/EDSDKLib/Utils/ErrorMapping.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

using EDSDKLib::EDSDK;
using EDSDKLib::Utils::ErrorMapping;
using Lumiq::Coord::CancellationToken;
using Results::VolumeListResult;
using State::CameraListItem;
using State::CameraVolumeInfo;

namespace {

constexpr std::uint64_t kCapacityUnit = 1024;

// The SDK's figure in bytes; 2^64 - 1 where the product would not fit.
std::uint64_t ToBytes(std::uint64_t kibibytes) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    // Comparing against the quotient avoids a product that would wrap: kMax / 1024 is 2^54 - 1, so
    // an input of 2^54 - 1 still yields 2^64 - 1024, while 2^54 already yields kMax.
    return kibibytes > kMax / kCapacityUnit ? kMax : kibibytes * kCapacityUnit;
}

// Filters only what a listing returns to its caller. A volume that fails either test still goes
// into the camera's stored list and counts in the logged total.
bool IsAccessible(const CameraVolumeInfo& volume) {
    return volume.Access() != kEdsAccess_Error && volume.StorageType() != kEdsStorageType_Non;
}

// One volume as the listing step read it.
struct VolumeRead {
    // A plain handle: copying a VolumeRead adds no SDK reference, so only one of the copies may
    // lead to a release.
    EDSDKLib::EdsRef Reference = nullptr;
    CameraVolumeInfo::Fields Fields;
};
using VolumeReads = std::vector<VolumeRead>;

// Hands the references a listing step obtained to its caller. A caller that stopped waiting marks the
// hand-off abandoned: a step that finishes afterwards releases its references itself, and references a
// step delivered before are released by the caller.
struct ListingHandOff {
    std::mutex mutex;
    bool abandoned = false;  // guarded by mutex
    VolumeReads delivered;   // guarded by mutex
};

void ReleaseAll(const VolumeReads& reads) {
    for (const VolumeRead& read : reads) {
        EDSDK::EdsRelease(read.Reference);
    }
}

// The queued half of a listing. A count of 0 is a success with an empty list; a failure at any
// index fails the whole listing, so a partial list is not handed out.
bool ListStep(const std::shared_ptr<CameraListItem>& camera, const std::shared_ptr<ListingHandOff>& handOff,
              const Lumiq::Log::Logger& logger, CanonOperationContext<VolumeReads>& context) {
    context.Message = "ListVolumesAsync[" + camera->CameraBodyIdentification() + "])" + " EdsGetChildCount";
    const EDSDKLib::EdsRef cameraReference = camera->CameraReference();
    std::int32_t count = 0;
    std::uint32_t error = EDSDK::EdsGetChildCount(cameraReference, count);
    if (error != 0) {
        logger.Error("Error EdsGetChildCount() err: {Error}", ErrorMapping::ToErrorName(error));
        return OperationTrace::Fail(context, error);
    }
    context.Message += " Found " + std::to_string(count) + " volume(s). OK";
    VolumeReads reads;
    // Every volume reference this step obtained goes back, the one whose information failed included.
    auto fail = [&](std::string_view messageTemplate, std::int32_t index) {
        // `error` is captured by reference, so this reports the code of the call that failed just
        // before, not the value it had when the lambda was made.
        logger.Error(messageTemplate, index, ErrorMapping::ToErrorName(error));
        ReleaseAll(reads);
        return OperationTrace::Fail(context, error);
    };
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string index = "[" + std::to_string(i) + "]";
        context.Message += "EdsGetChildAtIndex" + index;
        EDSDKLib::EdsRef volumeReference = nullptr;
        error = EDSDK::EdsGetChildAtIndex(cameraReference, i, volumeReference);
        if (error != 0) {
            return fail("Error EdsGetChildAtIndex({Index}) err: {Error}", i);
        }
        OperationTrace::Succeed(context);
        // Stored with empty fields before the information is read, so that `fail` finds this
        // reference in `reads` if EdsGetVolumeInfo goes wrong.
        reads.push_back(VolumeRead{volumeReference, {}});
        context.Message += "EdsGetVolumeInfo" + index;
        EDSDKLib::EdsVolumeInfo info;
        error = EDSDK::EdsGetVolumeInfo(volumeReference, info);
        if (error != 0) {
            return fail("Error EdsGetVolumeInfo({Index}) err: {Error}", i);
        }
        OperationTrace::Succeed(context);
        reads.back().Fields =
            CameraVolumeInfo::Fields{std::move(info.VolumeLabel), ToBytes(info.MaxCapacity),
                                     ToBytes(info.FreeSpaceInBytes), info.StorageType, info.Access};
    }
    // The check and the delivery must share one lock. A caller that gives up then comes either
    // before, and the step releases, or after, and the caller finds the references in `delivered`;
    // with two separate locks they could be missed by both.
    std::lock_guard lock(handOff->mutex);
    if (handOff->abandoned) {
        // Nobody will store these volumes.
        ReleaseAll(reads);
        // EdsError is left alone, since no SDK call failed.
        return false;
    }
    // A copy, because the caller can still give up after this step has finished, and it then takes
    // the references from the hand-off, not from the context.
    handOff->delivered = reads;
    context.Data = std::move(reads);
    return true;
}

}  // namespace

CanonVolumeOperation::CanonVolumeOperation(std::shared_ptr<ICanonOperationQueue> queue,
                                           std::shared_ptr<const State::CameraModelServices> services,
                                           const Lumiq::Log::LoggerFactory& loggerFactory)
    : queue_(std::move(queue)),
      services_(std::move(services)),
      logger_(loggerFactory.CreateLogger(kSourceContext)) {}

VolumeListResult CanonVolumeOperation::ListVolumesAsync(const std::shared_ptr<CameraListItem>& camera,
                                                        const CancellationToken& token) {
    // The old records are not put back if this listing fails later.
    for (const auto& volume : camera->ExchangeVolumes({})) {
        volume->ClearAsync(token);
    }

    auto handOff = std::make_shared<ListingHandOff>();
    // Serves the normal and the abandoned path alike, since a reference is given back through its
    // record's ClearAsync. Capturing `camera` by reference is enough here because the lambda runs
    // only within this call.
    auto toVolumes = [this, &camera](const VolumeReads& reads) {
        CameraListItem::VolumeList volumes;
        for (const VolumeRead& read : reads) {
            volumes.push_back(
                std::make_shared<CameraVolumeInfo>(read.Reference, read.Fields, camera, services_));
        }
        return volumes;
    };
    // Lets the result be built inside the try block and used after it.
    std::optional<CanonOperationResult<VolumeReads>> listing;
    try {
        listing.emplace(queue_->ExecuteOperationAsync<VolumeReads>(
            [camera, handOff, logger = logger_](CanonOperationContext<VolumeReads>& context) {
                // The queued lambda holds its own copies of the camera, the hand-off and the
                // logger, and not `this`, as it may still run after ListVolumesAsync has thrown.
                return ListStep(camera, handOff, logger, context);
            },
            token, "ListVolumesAsync"));
    } catch (...) {
        VolumeReads delivered;
        {
            std::lock_guard lock(handOff->mutex);
            // Setting the flag and taking the references under the same lock is the counterpart of
            // the check at the end of ListStep. The lock ends before the volumes are cleared, so a
            // step finishing now does not wait for that.
            handOff->abandoned = true;
            delivered = std::move(handOff->delivered);
        }
        // Does nothing when the step had not delivered yet; it will then see the flag and release
        // its references itself.
        for (const auto& volume : toVolumes(delivered)) {
            volume->ClearAsync(token);
        }
        throw;
    }
    // Nothing to give back here: a step that returned false has already released what it obtained.
    if (listing->IsFailure()) {
        return VolumeListResult(*listing, std::nullopt);
    }

    CameraListItem::VolumeList volumes = toVolumes(listing->ResultData());
    CameraListItem::VolumeList accessible;
    for (const auto& volume : volumes) {
        if (IsAccessible(*volume)) {
            // Shares the record with the camera's list, so a later listing that takes that list
            // clears the very object returned here.
            accessible.push_back(volume);
        }
    }
    // Counted before `volumes` is moved away below. With three volumes, one of them of storage
    // type Non, the log line shows 3 found and 2 accessible.
    const std::size_t total = volumes.size();
    // A listing that overlapped this one may have stored its list meanwhile: give that one back. A camera
    // cleared meanwhile takes none, and this listing's volumes come back here.
    for (const auto& displaced : camera->ExchangeVolumes(std::move(volumes))) {
        displaced->ClearAsync(token);
    }
    logger_.Information(
        "ServiceId: {ServiceId} CameraId: {CameraId} VolumeList() OK. Found {TotalVolumes} volume(s), "
        "{AccessibleVolumes} accessible.",
        camera->ServiceId(), camera->CameraId(), total, accessible.size());
    return VolumeListResult(*listing, std::move(accessible));
}

// The lambda's copy of the pointer keeps the record alive until the step has run. The camera is
// looked up at that moment, not at the call; without one, the identification in the trace is empty
// and the success line is skipped, but the verdict is still the SDK's.
CanonOperationResult<> CanonVolumeOperation::FormatVolumeAsync(
    const std::shared_ptr<CameraVolumeInfo>& volume, const CancellationToken& token) {
    return queue_->ExecuteOperationAsync(
        [volume, logger = logger_](CanonOperationContext<>& context) {
            // The camera owns its volumes; a record that outlived its camera names none.
            const std::shared_ptr<CameraListItem> camera = volume->Camera();
            const std::string volumeName = volume->Name().value_or("");
            context.Message = "FormatVolumeAsync[" +
                              (camera != nullptr ? camera->CameraBodyIdentification() : "") + ", " +
                              volumeName + "] EdsFormatVolume";
            const std::uint32_t error = EDSDK::EdsFormatVolume(volume->VolumeRef());
            if (error != 0) {
                logger.Error("Error EdsFormatVolume() err: {Error}", ErrorMapping::ToErrorName(error));
                return OperationTrace::Fail(context, error);
            }
            OperationTrace::Succeed(context);
            if (camera != nullptr) {
                logger.Information(
                    "ServiceId: {ServiceId} CameraId: {CameraId} FormatVolume({VolumeName}) OK.",
                    camera->ServiceId(), camera->CameraId(), volumeName);
            }
            return true;
        },
        token, "FormatVolumeAsync");
}

}  // namespace Lumiqhost::Canon::Operations::Impl
