/*
 * Builds the list of attached cameras from a chain of queued SDK calls: list reference, child
 * count, child references, device infos. Each step's result is joined into one running result,
 * which goes back to the caller with the list. References created inside queued functions are held
 * in a shared ProducedReferences until the CameraList takes them over. An exception therefore
 * finds every reference in one of those two places and gives it back, while a failed step clears
 * the list with the caller's token and returns normally.
 */
#include "camera/Canon/Operations/CanonRescanOperation.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/json/JsonEnum.hpp"
#include "camera/Canon/Operations/Impl/OperationTrace.hpp"
#include "camera/Canon/Operations/Impl/ProducedReferences.hpp"
#include "camera/Canon/State/CameraList.hpp"
#include "protocol/abstraction/enum/CameraStateType.hpp"
#include "sdk/EDSDKLib/EDSDK.hpp"
#include "sdk/EDSDKLib/Utils/ErrorMapping.hpp"

namespace Lumiqhost::Canon::Operations {

namespace {

using EDSDKLib::EDSDK;
using EDSDKLib::EdsRef;
using EDSDKLib::Utils::ErrorMapping;
using Impl::OperationTrace;
using Impl::ProducedReferences;
using State::CameraList;
using State::CameraListItem;

constexpr std::string_view kOperationName = "RescanAsync";

// Turns a typed step result into the untyped form that Join works with; the step's data is dropped
// on the way.
CanonOperationResult<> Plain(const CanonOperationResult<>& result) {
    return result;
}

// A state with no entry in the enum table is logged as "Unknown", so the null entry is never
// dereferenced.
std::string_view StateName(CameraListItem::CameraStateType state) {
    const auto* entry = Lumiq::Json::JsonEnumTable<CameraListItem::CameraStateType>::Instance().Find(state);
    return entry != nullptr ? entry->name : std::string_view("Unknown");
}

}  // namespace

CanonRescanOperation::CanonRescanOperation(std::shared_ptr<ICanonOperationQueue> queue,
                                           std::shared_ptr<const State::CameraModelServices> services,
                                           const Lumiq::Log::LoggerFactory& loggers)
    : queue_(std::move(queue)),
      services_(std::move(services)),
      logger_(loggers.CreateLogger(kSourceContext)) {}

Results::CameraListResult CanonRescanOperation::RescanAsync(const Lumiq::Coord::CancellationToken& token) {
    // Shared with the queued functions, because one of them may still be running after a cancelled
    // token has ended this call's wait. For the same reason they capture copies and not `this`.
    const auto produced = std::make_shared<ProducedReferences>();
    std::shared_ptr<CameraList> list;
    try {
        const Lumiq::Log::Logger logger = logger_;
        const CanonOperationResult<EdsRef> listStep = queue_->ExecuteOperationAsync<EdsRef>(
            [logger, produced](CanonOperationContext<EdsRef>& context) {
                context.Message = "EdsGetCameraList";
                EdsRef listReference = nullptr;
                if (const std::uint32_t error = EDSDK::EdsGetCameraList(listReference); error != 0) {
                    logger.Error(" Failed Error: {Error}", ErrorMapping::ToErrorName(error));
                    return OperationTrace::Fail(context, error);
                }
                // The reference is registered before it is published as data. If the caller leaves
                // between the two, its exception path still finds the reference in the tracker.
                if (!produced->Keep(listReference)) {
                    return false;  // the caller gave up: released already
                }
                context.Data = listReference;
                return OperationTrace::Succeed(context);
            },
            token, kOperationName);
        if (listStep.IsFailure()) {
            return Results::MakeCameraListResult(listStep, nullptr);
        }
        // The list is built first and the tracker lets go second. If building the list throws, the
        // tracker still holds the reference; without the TakeOver a later exception would release
        // it twice, once as an orphan and once through the list.
        list = std::make_shared<CameraList>(listStep.ResultData(), services_);
        produced->TakeOver(listStep.ResultData());
        return BuildList(list, listStep, produced, token);
    } catch (...) {
        // The caller gave up (or a step failed outright): give back every reference gathered so far.
        GiveBack(list, produced->Abandon());
        // GiveBack is noexcept, so the exception that leaves here is the original one, such as the
        // cancellation.
        throw;
    }
}

// Runs on a token of its own because the caller's may already be cancelled, which would end these
// waits too. One ReleaseTimeout spans all the releases and the clear together, not each one
// separately.
void CanonRescanOperation::GiveBack(const std::shared_ptr<CameraList>& list,
                                    const std::vector<EdsRef>& orphans) noexcept {
    Lumiq::Coord::CancellationTokenSource bound;
    bound.CancelAfter(services_->ReleaseTimeout);
    try {
        // The orphans are references the list has not taken over, so releasing them here does not
        // overlap with the clear below.
        for (const EdsRef orphan : orphans) {
            services_->Lifecycle->ReleaseResourceAsync(orphan, "RescanAsync.Child", bound.Token(), true);
        }
        // The list is null when the exception came before it was built, for example while waiting
        // for EdsGetCameraList.
        if (list) {
            list->ClearAsync(bound.Token());
        }
    } catch (...) {
        logger_.Error(std::current_exception(), "Giving back the references of an abandoned rescan failed.");
    }
}

// The exits differ in what the caller receives: a failed count gives no list, zero cameras gives
// the list uncleared, and a failed child or device step gives the list after it was cleared.
Results::CameraListResult CanonRescanOperation::BuildList(const std::shared_ptr<CameraList>& list,
                                                          const CanonOperationResult<>& listStep,
                                                          const std::shared_ptr<ProducedReferences>& produced,
                                                          const Lumiq::Coord::CancellationToken& token) {
    const CanonOperationResult<std::int32_t> countStep =
        CountCamerasAsync(list->CameraListReference(), token);
    CanonOperationResult<> joined = listStep.Join(Plain(countStep));
    // Too many cameras also arrives here as a failure, so no child reference has been fetched yet
    // and clearing concerns the list reference alone.
    if (countStep.IsFailure()) {
        list->ClearAsync(token);
        return Results::MakeCameraListResult(joined, nullptr);
    }
    const std::int32_t count = countStep.ResultData();
    // Finding no camera is not a failure: the joined result stays that of the two steps so far,
    // and the empty list keeps its reference.
    if (count == 0) {
        logger_.Warning("No Camera Found");
        return Results::MakeCameraListResult(joined, list);
    }
    // One failed child discards the whole list. With three cameras and a failure at index 1,
    // cameras 0 and 2 were already added and are cleared again.
    if (!AddCamerasAsync(*list, count, produced, joined, token)) {
        list->ClearAsync(token);
        return Results::MakeCameraListResult(joined, list);
    }
    // There is no early return, so the logging below also runs after a clear and reports what the
    // list holds by then.
    if (!ReadDeviceInfosAsync(*list, joined, token)) {
        list->ClearAsync(token);
    }
    LogCameras(*list);
    return Results::MakeCameraListResult(joined, list);
}

CanonOperationResult<std::int32_t> CanonRescanOperation::CountCamerasAsync(
    EdsRef listReference, const Lumiq::Coord::CancellationToken& token) {
    const Lumiq::Log::Logger logger = logger_;
    return queue_->ExecuteOperationAsync<std::int32_t>(
        [logger, listReference](CanonOperationContext<std::int32_t>& context) {
            context.Message = "EdsGetChildCount";
            std::int32_t count = 0;
            if (const std::uint32_t error = EDSDK::EdsGetChildCount(listReference, count); error != 0) {
                logger.Error(" Failed Error: {Error}", ErrorMapping::ToErrorName(error));
                return OperationTrace::Fail(context, error);
            }
            context.Data = count;
            // The limit is inclusive: 20 cameras pass, 21 fail the step.
            if (count > kMaxCameras) {
                logger.Warning(" Too many cameras found: {Count}", count);
                context.Message += " Too many cameras found: " + std::to_string(count);
                // The SDK call itself succeeded, so the failure carries no SDK error code and is
                // explained by the message alone.
                context.EdsError = 0;
                return false;
            }
            context.Message += "Found " + std::to_string(count) + " cameras. OK";
            return true;
        },
        token, kOperationName);
}

// Works in two passes: first every child is fetched, then the results are handed to the list in
// index order. A failed child does not stop the others from being fetched. If the token ends the
// wait at index 2, children 0 and 1 are still in the tracker and the caller's catch block releases
// them.
bool CanonRescanOperation::AddCamerasAsync(CameraList& list, std::int32_t count,
                                           const std::shared_ptr<ProducedReferences>& produced,
                                           CanonOperationResult<>& joined,
                                           const Lumiq::Coord::CancellationToken& token) {
    const Lumiq::Log::Logger logger = logger_;
    const EdsRef listReference = list.CameraListReference();
    std::vector<CanonOperationResult<EdsRef>> children;
    // A negative count cast to size_t would ask for an enormous reservation. It is clamped to 0,
    // and the loop below then does not run.
    children.reserve(static_cast<std::size_t>(std::max<std::int32_t>(count, 0)));
    for (std::int32_t index = 0; index < count; ++index) {
        children.push_back(queue_->ExecuteOperationAsync<EdsRef>(
            [logger, listReference, index, produced](CanonOperationContext<EdsRef>& context) {
                context.Message = "EdsGetChildAtIndex(" + std::to_string(index) + ")";
                EdsRef camera = nullptr;
                if (const std::uint32_t error = EDSDK::EdsGetChildAtIndex(listReference, index, camera);
                    error != 0) {
                    logger.Error("GetChildAtIndex {Index} failed with Error: {Error}", index,
                                 ErrorMapping::ToErrorName(error));
                    return OperationTrace::Fail(context, error);
                }
                if (!produced->Keep(camera)) {
                    return false;  // the caller gave up: released already
                }
                context.Data = camera;
                return OperationTrace::Succeed(context);
            },
            token, kOperationName));
    }
    bool childFailed = false;
    for (const CanonOperationResult<EdsRef>& child : children) {
        if (child.IsSuccess()) {
            // Same order as for the list reference: should AddCamera throw, the tracker still owns
            // the child.
            list.AddCamera(child.ResultData());
            produced->TakeOver(child.ResultData());
        } else {
            childFailed = true;
        }
        // Failed children are joined too, so the combined result covers every index.
        joined = joined.Join(Plain(child));
    }
    return !childFailed;
}

// Reads in one pass and applies in a second, like AddCamerasAsync, but creates no references and
// so needs no tracker.
bool CanonRescanOperation::ReadDeviceInfosAsync(const CameraList& list, CanonOperationResult<>& joined,
                                                const Lumiq::Coord::CancellationToken& token) {
    const Lumiq::Log::Logger logger = logger_;
    // Both loops use this one item list, so devices[i] belongs to (*items)[i].
    const std::shared_ptr<const CameraList::ItemList> items = list.Items();
    std::vector<CanonOperationResult<EDSDKLib::EdsDeviceInfo>> devices;
    for (std::size_t index = 0; index < items->size(); ++index) {
        // The queued function holds its own share of the item, which keeps the item alive if the
        // function outlasts a cancelled wait.
        const std::shared_ptr<CameraListItem> item = (*items)[index];
        devices.push_back(queue_->ExecuteOperationAsync<EDSDKLib::EdsDeviceInfo>(
            [logger, item, index](CanonOperationContext<EDSDKLib::EdsDeviceInfo>& context) {
                context.Message = "EdsGetDeviceInfo(" + std::to_string(index) + ")";
                EDSDKLib::EdsDeviceInfo info;
                if (const std::uint32_t error = EDSDK::EdsGetDeviceInfo(item->CameraReference(), info);
                    error != 0) {
                    logger.Error("EdsGetDeviceInfo({CameraIndex}) Failed Error: {Error}", index,
                                 ErrorMapping::ToErrorName(error));
                    return OperationTrace::Fail(context, error);
                }
                context.Message += " " + info.DeviceDescription + " OK";
                // The move comes last because the message above still reads DeviceDescription from
                // info.
                context.Data = std::move(info);
                return true;
            },
            token, kOperationName));
    }
    bool deviceFailed = false;
    for (std::size_t index = 0; index < devices.size(); ++index) {
        if (devices[index].IsSuccess()) {
            const EDSDKLib::EdsDeviceInfo& info = devices[index].ResultData();
            CameraListItem& item = *(*items)[index];
            item.SetCameraPort(info.PortName);
            item.SetCameraDescription(info.DeviceDescription);
            item.SetDeviceType(info.DeviceSubType);
            // Detected is set only after the port, description and type are filled in; an item
            // whose read failed keeps its earlier state.
            item.SetCameraState(CameraListItem::CameraStateType::Detected);
        } else {
            deviceFailed = true;
        }
        joined = joined.Join(Plain(devices[index]));
    }
    return !deviceFailed;
}

void CanonRescanOperation::LogCameras(const CameraList& list) const {
    logger_.Debug("Rescan complete: {CameraCount} camera(s) detected", list.Count());
    for (const std::shared_ptr<CameraListItem>& item : *list.Items()) {
        logger_.Debug("  Camera: CamId={CamId}, ServiceId={ServiceId}, Name={Name}, State={State}",
                      item->CameraId(), item->ServiceId(), item->CameraDescription(),
                      StateName(item->CameraState()));
    }
}

}  // namespace Lumiqhost::Canon::Operations
