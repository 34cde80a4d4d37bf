/*
 * Walks a camera's folders through queued SDK calls, with Search as the one recursion behind the
 * three public lookups. For each child it obtains a reference and its item info, then descends,
 * keeps the child or passes on. A list handed down the recursion switches it from stopping at the
 * first match to collecting them all. Ownership of references drives the structure: a child is
 * either released after its look or leaves with the result.
 */
#include "diagnostics/engine/Services/CameraFileLookup.hpp"

#include <mutex>
#include <utility>

#include "base/text/AsciiCase.hpp"
#include "diagnostics/engine/Services/SdkReferenceRelease.hpp"
#include "edsdk/EDSDK.h"
#include "sdk/EDSDKLib/EDSDK.hpp"

namespace Lumiqhost::Diagnostics::Services {

using Canon::CanonOperationContext;
using Canon::Operations::Results::DirItemInfo;
using EDSDKLib::EDSDK;
using EDSDKLib::EdsRef;
using Lumiq::Coord::CancellationToken;

namespace {

// Hands a child reference from the queued call to its caller. A caller that stopped waiting marks it
// abandoned: a call that finishes afterwards gives the child back itself, and a child delivered just
// before is given back by the caller.
struct ChildHandOff {
    std::mutex mutex;
    bool abandoned = false;      // guarded by mutex
    EdsRef delivered = nullptr;  // guarded by mutex
};

}  // namespace

CameraFileLookup::CameraFileLookup(std::shared_ptr<Canon::ICanonOperationQueue> queue,
                                   std::shared_ptr<Canon::Operations::ICanonSdkLifecycleOperation> lifecycle,
                                   std::shared_ptr<Canon::Operations::ICanonDirectoryOperation> directory,
                                   const Lumiq::Log::LoggerFactory& loggers)
    : queue_(std::move(queue)),
      lifecycle_(std::move(lifecycle)),
      directory_(std::move(directory)),
      logger_(loggers.CreateLogger(kSourceContext)) {}

std::optional<DirItemInfo> CameraFileLookup::FindFileByNameAsync(
    const std::shared_ptr<Canon::State::CameraListItem>& camera,
    const std::shared_ptr<const Canon::State::CameraVolumeInfo>& volume, std::string_view fileName,
    const CancellationToken& token) const {
    return Search(camera, Parent{volume, nullptr}, fileName, 0, token);
}

std::vector<DirItemInfo> CameraFileLookup::FindAllFilesByNameAsync(
    const std::shared_ptr<Canon::State::CameraListItem>& camera,
    const std::shared_ptr<const Canon::State::CameraVolumeInfo>& volume, std::string_view fileName,
    const CancellationToken& token) const {
    // Declared outside the try so that the handler can still reach the items kept before the
    // exception.
    std::vector<DirItemInfo> found;
    try {
        Search(camera, Parent{volume, nullptr}, fileName, 0, token, &found);
    } catch (...) {
        // Search leaves matched children unreleased, so at this point the list is the only owner
        // of their references.
        for (const DirItemInfo& item : found) {
            ReleaseAsync(item.ItemReference());
        }
        throw;
    }
    return found;
}

std::optional<DirItemInfo> CameraFileLookup::FindFileByNameCoreAsync(
    const std::shared_ptr<Canon::State::CameraListItem>& camera, EdsRef parent, std::string_view fileName,
    std::int32_t depth, const CancellationToken& token) const {
    return Search(camera, Parent{nullptr, parent}, fileName, depth, token);
}

std::optional<DirItemInfo> CameraFileLookup::Search(
    const std::shared_ptr<Canon::State::CameraListItem>& camera, const Parent& parent,
    std::string_view fileName, std::int32_t depth, const CancellationToken& token,
    std::vector<DirItemInfo>* all) const {
    // The volume is listed at depth 0 and a folder directly in it at 1, so listings run from 0 to
    // 9. The check comes before any SDK call and also bounds the recursion if a damaged directory
    // loops back on itself.
    if (depth >= kMaxDepth) {
        logger_.Warning(
            "Camera filesystem scan reached max depth ({MaxDepth}) — possible corrupted directory structure",
            kMaxDepth);
        return std::nullopt;
    }
    // A failed count is -1, which makes the loop run zero times, just like an empty folder.
    const std::int32_t count = GetChildCountAsync(parent, token);
    for (std::int32_t i = 0; i < count; ++i) {
        const EdsRef child = GetChildAtIndexAsync(parent, i, token);
        // There is no reference to release here, and the remaining siblings are still tried.
        if (child == nullptr) {
            continue;
        }
        std::optional<DirItemInfo> result;
        // Kept apart from result because the two can differ. A match deeper down fills result
        // while this folder must still be released, and in collecting mode a matched child is kept
        // although result stays empty.
        bool childIsResult = false;
        try {
            const auto info = directory_->GetDirectoryItemInfoAsync(child, camera, token);
            if (info.IsSuccess()) {
                const DirItemInfo& item = info.ResultData();
                if (item.IsFolder()) {
                    // The folder's own reference has to stay valid until the walk below it
                    // returns, so it is released only afterwards.
                    result = Search(camera, Parent{nullptr, child}, fileName, depth + 1, token, all);
                } else if (Lumiq::Text::EqualsIgnoreCaseAscii(item.Name(), fileName)) {
                    childIsResult = true;
                    if (all != nullptr) {
                        // If this throws, the item is not in the list and the handler below
                        // releases the child, so it is given back once.
                        all->push_back(item);
                    } else {
                        result = item;
                    }
                }
            }
        } catch (...) {
            // Also covers exceptions from the recursion: a cancellation three folders down
            // releases the folder held at each level on its way out.
            ReleaseAsync(child);
            throw;
        }
        if (!childIsResult) {
            ReleaseAsync(child);
        }
        // With a match in A/B, the file is found at depth 2, then B and A are released in turn as
        // the result travels up. In collecting mode result stays empty and the loop goes on.
        if (result) {
            return result;
        }
    }
    return std::nullopt;
}

std::int32_t CameraFileLookup::GetChildCountAsync(const Parent& parent,
                                                  const CancellationToken& token) const {
    // The lambda copies parent, so the volume object stays alive for as long as the queued call
    // does.
    const auto result = queue_->ExecuteOperationAsync<std::int32_t>(
        [parent](CanonOperationContext<std::int32_t>& context) {
            context.Message = "EdsGetChildCount";
            const EdsRef reference = parent.Current();
            std::int32_t count = 0;
            const std::uint32_t error =
                reference == nullptr ? EDS_ERR_INVALID_HANDLE : EDSDK::EdsGetChildCount(reference, count);
            if (error != 0) {
                context.EdsError = error;
                return false;
            }
            context.Data = count;
            return true;
        },
        token, "GetChildCountAsync");
    return result.IsSuccess() ? result.ResultData() : -1;
}

EdsRef CameraFileLookup::GetChildAtIndexAsync(const Parent& parent, std::int32_t index,
                                              const CancellationToken& token) const {
    // Shared with the lambda, because the queued call may still run after this method has left
    // with an exception.
    auto handOff = std::make_shared<ChildHandOff>();
    std::optional<Canon::CanonOperationResult<EdsRef>> result;
    try {
        result.emplace(queue_->ExecuteOperationAsync<EdsRef>(
            [parent, index, handOff](CanonOperationContext<EdsRef>& context) {
                context.Message = "EdsGetChildAtIndex";
                const EdsRef reference = parent.Current();
                EdsRef child = nullptr;
                const std::uint32_t error = reference == nullptr
                                                ? EDS_ERR_INVALID_HANDLE
                                                : EDSDK::EdsGetChildAtIndex(reference, index, child);
                // A null child counts as a failure even when the SDK reports no error, so a
                // successful result carries a real reference.
                if (error != 0 || child == nullptr) {
                    context.EdsError = error != 0 ? error : EDS_ERR_INVALID_HANDLE;
                    return false;
                }
                // The lock decides which side comes first: either the child is delivered before
                // the caller gives up, or the call sees the abandoned mark. Exactly one of them
                // then releases it.
                std::lock_guard lock(handOff->mutex);
                if (handOff->abandoned) {
                    // Nobody waits for this child any more.
                    EDSDK::EdsRelease(child);
                    return false;
                }
                handOff->delivered = child;
                context.Data = child;
                return true;
            },
            token, "GetChildAtIndexAsync"));
    } catch (...) {
        // The reference is taken out under the lock but released after it, so the queued call is
        // not held up by the release. It stays null when nothing had been delivered.
        EdsRef delivered = nullptr;
        {
            std::lock_guard lock(handOff->mutex);
            handOff->abandoned = true;
            delivered = std::exchange(handOff->delivered, nullptr);
        }
        ReleaseAsync(delivered);
        throw;
    }
    return result->IsSuccess() ? result->ResultData() : nullptr;
}

// Being noexcept, it can be called from the catch blocks without replacing the exception in
// flight. It takes no caller token, so a cancelled walk still gives its references back.
void CameraFileLookup::ReleaseAsync(EdsRef reference) const noexcept {
    SdkReferenceRelease::Release(*lifecycle_, reference, kReferenceName, false, logger_);
}

}  // namespace Lumiqhost::Diagnostics::Services
