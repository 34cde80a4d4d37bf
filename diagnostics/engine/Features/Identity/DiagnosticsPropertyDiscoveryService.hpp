#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/Channel.hpp"
#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "base/util/ITimerFactory.hpp"
#include "camera/Canon/Events/ICanonEventObserver.hpp"
#include "diagnostics/engine/Features/Identity/BaselineProperties.hpp"
#include "diagnostics/engine/Features/Identity/IDiscoveredPropertiesStore.hpp"

namespace Lumiqhost::Diagnostics::Features::Identity {

// Remembers, per camera model, every property id that a camera of that model announced in a property
// event, and keeps that memory across runs through the store. The model key is the camera's description
// text as it is; no camera, or a missing or blank text, gives "_unknown". Ids 0 and 0xFFFF are never kept;
// ids are only ever added.
//
// Threads: OnEvent runs on the camera layer's event-processing thread, GetDynamicSpecs on the request
// path, the saves on the service's own persist thread ("DiscoveredPropertiesPersist"), which the service
// starts at construction and joins in DisposeAsync. The map is guarded by one mutex, never held across a
// save or a channel write. A new id writes one signal into a channel of capacity 1 that drops the oldest,
// so OnEvent never waits and a burst of ids costs at most one save after the one under way.
//
// Persisting: the loop saves after each batch of signals. A save failure other than cancellation ends the
// loop (Error "Discovered-properties persist loop failed"). DisposeAsync stops the loop, whose last act is
// a final save bounded to 5 s (Warning when the bound ran out); when the loop had failed, disposal logs
// "Persist task faulted during disposal" and makes that bounded final save itself, so ids found after the
// failure are not lost. The store must end a save once its token is cancelled. DisposeAsync is called by
// the owner (the destructor calls it too); a second call does nothing; it never throws. After it, events
// still add ids in memory but nothing is saved any more.
class DiagnosticsPropertyDiscoveryService final : public Canon::Events::ICanonEventObserver {
  public:
    static constexpr const char* kSourceContext =
        "Lumiqhost.Diagnostics.Features.Identity.DiagnosticsPropertyDiscoveryService";
    static constexpr const char* kUnknownModelKey = "_unknown";
    static constexpr std::chrono::seconds kFinalSaveTimeout{5};
    static constexpr std::int32_t kFileVersion = 2;

    // Loads the store's content, then starts the persist thread. `timers` bound the final save.
    DiagnosticsPropertyDiscoveryService(std::shared_ptr<IDiscoveredPropertiesStore> store,
                                        std::shared_ptr<Utils::ITimerFactory> timers,
                                        const Lumiq::Log::LoggerFactory& loggerFactory);
    ~DiagnosticsPropertyDiscoveryService() override;

    DiagnosticsPropertyDiscoveryService(const DiagnosticsPropertyDiscoveryService&) = delete;
    DiagnosticsPropertyDiscoveryService& operator=(const DiagnosticsPropertyDiscoveryService&) = delete;

    Canon::Values::Event::CanonEventKind EventKind() const override {
        return Canon::Values::Event::CanonEventKind::Property;
    }
    void OnEvent(const Canon::Values::Event::CanonEventArgs& eventArgs,
                 const std::shared_ptr<Canon::State::CameraListItem>& camera) override;

    // The discovered ids of the model's key that are not among `baselineIds`, in the order they were first
    // seen, as "dynamic" specs named "prop_0x" + eight upper-case hex digits; a copy the caller owns.
    std::vector<PropertySpec> GetDynamicSpecs(const std::set<std::uint32_t>& baselineIds,
                                              const std::optional<std::string>& model) const;

    const std::shared_ptr<IDiscoveredPropertiesStore>& Store() const noexcept { return store_; }

    // How many persist signals wait for the loop (0 or 1); any thread.
    std::size_t PendingPersistSignals() const { return signals_.Count(); }

    void DisposeAsync() noexcept;

    static std::string ModelKey(const std::optional<std::string>& model);

  private:
    struct PersistSignal {};

    void PersistLoopAsync(const Lumiq::Coord::CancellationToken& token);
    void PersistAsync(const Lumiq::Coord::CancellationToken& token);
    // PersistAsync bounded to kFinalSaveTimeout; a save cut by that bound is logged, not thrown.
    void FinalSaveAsync();

    const std::shared_ptr<IDiscoveredPropertiesStore> store_;
    const std::shared_ptr<Utils::ITimerFactory> timers_;
    const Lumiq::Log::Logger logger_;

    mutable std::mutex mutex_;
    std::map<std::string, std::vector<std::uint32_t>>
        discovered_;  // guarded by mutex_; ids in first-seen order

    Lumiq::Coord::Channel<PersistSignal> signals_{1, Lumiq::Coord::ChannelFullMode::DropOldest};
    Lumiq::Coord::CancellationTokenSource loopCancellation_;
    std::exception_ptr loopFailure_;  // written by the persist thread, read after joining it
    std::thread persistThread_;       // started by the constructor, joined by DisposeAsync
    std::atomic<bool> disposed_{false};
};

}  // namespace Lumiqhost::Diagnostics::Features::Identity
