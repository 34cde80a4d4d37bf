#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Diagnostics/ILiveViewActivityReporter.hpp"
#include "camera/Canon/Operations/ICanonLiveViewOperation.hpp"
#include "camera/Canon/Operations/Results/PropertySizeInfo.hpp"
#include "sdk/Canon/ICanonOperationQueue.hpp"
#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

// The waits of live view: between two not-ready answers of a picture, and after switching the
// depth-of-field preview off. Both end early with a cancellation of the caller's token.
struct CanonLiveViewPauses {
    std::chrono::milliseconds NotReadyRetry{30};
    std::chrono::milliseconds DepthOfFieldPreviewOff{500};
};

// Live view (see the interface). Holds the operation queue, the activity reporter and a logger; no state
// of its own, one instance for the process, any thread. Every SDK step is queued on the executor thread
// under the name of the method that queues it; the reporter hears of an opened live view inside the
// queued output-device step, of pictures and of the close on the caller's thread.
//
// A picture is written under a temporary name of its own beside the final one and renamed over it once
// both of its SDK references are given back; a picture that fails, throws or is cancelled removes the
// temporary file. Its two releases (and nothing else) run with a fresh token bounded by kCleanupBound,
// so a cancelled caller still gives them back; a release that cannot run is logged at Error.
class CanonLiveViewOperation final : public ICanonLiveViewOperation {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Canon.Operations.Impl.CanonLiveViewOperation";
    static constexpr std::int32_t kMaxRetryCount = 50;
    static constexpr std::chrono::seconds kCleanupBound{5};

    CanonLiveViewOperation(std::shared_ptr<ICanonOperationQueue> queue,
                           std::shared_ptr<Diagnostics::ILiveViewActivityReporter> reporter,
                           const Lumiq::Log::LoggerFactory& loggerFactory, CanonLiveViewPauses pauses = {});

    CanonOperationResult<> OpenLiveViewAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                             const Lumiq::Coord::CancellationToken& token) override;
    CanonOperationResult<> CloseLiveViewAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                              const Lumiq::Coord::CancellationToken& token) override;
    CanonOperationResult<> LiveViewPictureAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                                const std::string& directory, const std::string& fileName,
                                                const Lumiq::Coord::CancellationToken& token) override;

    // Reads the depth-of-field preview and, when it is on, switches it off and waits for the camera.
    CanonOperationResult<> DisableDepthOfFieldPreviewAsync(
        const std::shared_ptr<State::CameraListItem>& camera, const Lumiq::Coord::CancellationToken& token);
    CanonOperationResult<Results::PropertySizeInfo> GetPropertySizeAsync(
        const std::shared_ptr<State::CameraListItem>& camera, std::uint32_t propertyId,
        const std::string& name, const Lumiq::Coord::CancellationToken& token);
    // Gives one SDK reference back; the new count as data. With `expectZero`, a count other than 0 is
    // logged at Error and fails the result (code 0).
    CanonOperationResult<std::uint32_t> ReleaseResourceAsync(EDSDKLib::EdsRef reference,
                                                             const std::string& name,
                                                             const Lumiq::Coord::CancellationToken& token,
                                                             bool expectZero);

  private:
    struct PictureRefs;

    CanonOperationResult<std::uint32_t> ReadOutputDeviceAsync(
        const std::shared_ptr<State::CameraListItem>& camera, std::string_view operationName,
        const Lumiq::Coord::CancellationToken& token);
    CanonOperationResult<std::uint32_t> ReadCameraPropertyAsync(
        const std::shared_ptr<State::CameraListItem>& camera, std::uint32_t propertyId,
        std::string_view propertyName, std::string_view errorTemplate, std::string_view operationName,
        const Lumiq::Coord::CancellationToken& token);
    // Writes 4 bytes; `onSuccess` runs inside the queued step, after its trace got " OK".
    CanonOperationResult<> WriteCameraPropertyAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                                    std::uint32_t propertyId, std::string_view propertyName,
                                                    std::uint32_t value, std::string_view errorTemplate,
                                                    std::string_view operationName,
                                                    const Lumiq::Coord::CancellationToken& token,
                                                    std::function<void()> onSuccess = {});
    // The Evf_Mode size read of open and close; a size other than 4 is logged and tolerated.
    CanonOperationResult<Results::PropertySizeInfo> EvfModeSizeAsync(
        const std::shared_ptr<State::CameraListItem>& camera, const Lumiq::Coord::CancellationToken& token);
    CanonOperationResult<> PictureStepsAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                             const std::string& fullPath, const std::string& writePath,
                                             const std::shared_ptr<PictureRefs>& refs,
                                             const Lumiq::Coord::CancellationToken& token);
    CanonOperationResult<> DownloadLoopAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                             const std::shared_ptr<PictureRefs>& refs, std::int32_t& retries,
                                             const Lumiq::Coord::CancellationToken& token);
    CanonOperationResult<> GeometryAndZoomAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                                EDSDKLib::EdsRef image, CanonOperationResult<> acc,
                                                const Lumiq::Coord::CancellationToken& token);
    void ReleasePictureRefs(const std::shared_ptr<PictureRefs>& refs, bool afterException) noexcept;
    void LogRetrySummary(std::int32_t retries, const std::string& cameraId) const;

    const std::shared_ptr<ICanonOperationQueue> queue_;
    const std::shared_ptr<Diagnostics::ILiveViewActivityReporter> reporter_;
    const Lumiq::Log::Logger logger_;
    const CanonLiveViewPauses pauses_;
};

}  // namespace Lumiqhost::Canon::Operations::Impl
