#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Operations/ICanonRescanOperation.hpp"
#include "camera/Canon/Operations/Impl/ProducedReferences.hpp"
#include "camera/Canon/State/CameraModelServices.hpp"
#include "sdk/Canon/ICanonOperationQueue.hpp"

namespace Lumiqhost::Canon::Operations {

// The camera enumeration over the operation queue and the process binding (see ICanonRescanOperation):
// camera list, child count (at most 20 cameras), each child, each device information, every step a
// queue item of its own named "RescanAsync". The new list gets `services` (the lifecycle operation that
// releases its references, the session operation that closes its cameras). One shared instance.
//
// When the caller's token ends a step, every reference gathered so far is given back (with a fresh
// bounded token) before the cancellation propagates, also one that a step still running produces later.
class CanonRescanOperation final : public ICanonRescanOperation {
  public:
    static constexpr std::string_view kSourceContext = "Lumiqhost.Canon.Operations.CanonRescanOperation";
    static constexpr std::int32_t kMaxCameras = 20;

    CanonRescanOperation(std::shared_ptr<ICanonOperationQueue> queue,
                         std::shared_ptr<const State::CameraModelServices> services,
                         const Lumiq::Log::LoggerFactory& loggers);

    Results::CameraListResult RescanAsync(const Lumiq::Coord::CancellationToken& token) override;

  private:
    Results::CameraListResult BuildList(const std::shared_ptr<State::CameraList>& list,
                                        const CanonOperationResult<>& listStep,
                                        const std::shared_ptr<Impl::ProducedReferences>& produced,
                                        const Lumiq::Coord::CancellationToken& token);
    // Steps of BuildList. The two list steps add their results to `joined` and say whether all succeeded.
    CanonOperationResult<std::int32_t> CountCamerasAsync(EDSDKLib::EdsRef listReference,
                                                         const Lumiq::Coord::CancellationToken& token);
    bool AddCamerasAsync(State::CameraList& list, std::int32_t count,
                         const std::shared_ptr<Impl::ProducedReferences>& produced,
                         CanonOperationResult<>& joined, const Lumiq::Coord::CancellationToken& token);
    bool ReadDeviceInfosAsync(const State::CameraList& list, CanonOperationResult<>& joined,
                              const Lumiq::Coord::CancellationToken& token);
    void LogCameras(const State::CameraList& list) const;
    // Releases `orphans` and clears `list` (if any) with a fresh bounded token; failures are logged.
    void GiveBack(const std::shared_ptr<State::CameraList>& list,
                  const std::vector<EDSDKLib::EdsRef>& orphans) noexcept;

    const std::shared_ptr<ICanonOperationQueue> queue_;
    const std::shared_ptr<const State::CameraModelServices> services_;
    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Canon::Operations
