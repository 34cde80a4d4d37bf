/*
 * Collects property ids from camera events into a map per model and writes the whole map to the
 * store from a background thread. An event adds its id under the mutex and then signals; the loop
 * wakes, empties the channel, copies the map under the same mutex and saves the copy. Since a save
 * carries the full map, a dropped signal loses no id. Shutdown cancels the loop, closes the
 * channel and joins the thread, and only after that join may the disposing thread read
 * loopFailure_.
 */
#include "diagnostics/engine/Features/Identity/DiagnosticsPropertyDiscoveryService.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "base/coord/ChannelClosedException.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/coord/ThreadRegistry.hpp"
#include "base/text/UnicodeWhiteSpace.hpp"
#include "base/util/ITimer.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "edsdk/EDSDK.h"

namespace Lumiqhost::Diagnostics::Features::Identity {

namespace {

using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;
using Lumiq::Coord::ChannelClosedException;
using Lumiq::Coord::OperationCanceledException;

constexpr std::uint32_t kNoPropertyId = 0x0;

// Applied to loaded ids as well as to events, so an unwanted id in the file is gone after the next
// save.
bool IsKept(std::uint32_t propertyId) {
    return propertyId != kNoPropertyId && propertyId != kEdsPropID_Unknown;
}

}  // namespace

DiagnosticsPropertyDiscoveryService::DiagnosticsPropertyDiscoveryService(
    std::shared_ptr<IDiscoveredPropertiesStore> store, std::shared_ptr<Utils::ITimerFactory> timers,
    const Lumiq::Log::LoggerFactory& loggerFactory)
    : store_(std::move(store)),
      timers_(std::move(timers)),
      logger_(loggerFactory.CreateLogger(kSourceContext)) {
    // No lock is needed here, as the persist thread does not run yet. A model whose list is null,
    // or has nothing left after filtering, gets no entry: {0x0, 0x10B, 0x10B} keeps just 0x10B,
    // and {0x0} drops the model.
    if (const std::optional<DiscoveredPropertiesFile> file = store_->Load(); file && file->PerCamera()) {
        for (const auto& [model, ids] : *file->PerCamera()) {
            std::vector<std::uint32_t> kept;
            for (const std::uint32_t id : ids.value_or(std::vector<std::uint32_t>{})) {
                if (IsKept(id) && std::find(kept.begin(), kept.end(), id) == kept.end()) {
                    kept.push_back(id);
                }
            }
            if (!kept.empty()) {
                discovered_[model] = std::move(kept);
            }
        }
    }
    // Must stay the last step: the thread uses the map, the channel and the logger at once, and
    // the token is copied into the lambda so that the loop has its own.
    persistThread_ = std::thread([this, token = loopCancellation_.Token()] { PersistLoopAsync(token); });
}

DiagnosticsPropertyDiscoveryService::~DiagnosticsPropertyDiscoveryService() {
    DisposeAsync();
}

std::string DiagnosticsPropertyDiscoveryService::ModelKey(const std::optional<std::string>& model) {
    if (!model.has_value() || Lumiq::Text::IsUnicodeBlank(*model)) {
        return kUnknownModelKey;
    }
    return *model;
}

void DiagnosticsPropertyDiscoveryService::OnEvent(
    const Canon::Values::Event::CanonEventArgs& eventArgs,
    const std::shared_ptr<Canon::State::CameraListItem>& camera) {
    const std::uint32_t id = eventArgs.PropertyId();
    if (!IsKept(id)) {
        return;
    }
    const std::string key = ModelKey(camera ? camera->CameraDescription() : std::nullopt);
    bool added = false;
    {
        std::lock_guard lock(mutex_);
        // Creates the entry for a model seen for the first time; its empty list then surely takes
        // the id, so no empty entry stays behind.
        std::vector<std::uint32_t>& ids = discovered_[key];
        added = std::find(ids.begin(), ids.end(), id) == ids.end();
        if (added) {
            ids.push_back(id);
        }
    }
    if (!added) {
        return;
    }
    // The id is in the map before the signal goes out, so the save that this signal wakes finds
    // it.
    try {
        signals_.Write(PersistSignal{}, CancellationToken::None());
    } catch (const ChannelClosedException&) {
        // Disposed: nothing is saved any more; the id stays in memory for the requests still answered.
    }
}

std::vector<PropertySpec> DiagnosticsPropertyDiscoveryService::GetDynamicSpecs(
    const std::set<std::uint32_t>& baselineIds, const std::optional<std::string>& model) const {
    const std::string key = ModelKey(model);
    std::vector<PropertySpec> specs;
    std::lock_guard lock(mutex_);
    const auto found = discovered_.find(key);
    if (found == discovered_.end()) {
        return specs;
    }
    for (const std::uint32_t id : found->second) {
        if (!baselineIds.contains(id)) {
            // For example, id 0x10B gives "prop_0x0000010B".
            specs.push_back(PropertySpec{"dynamic", fmt::format("prop_0x{:08X}", id), id});
        }
    }
    return specs;
}

void DiagnosticsPropertyDiscoveryService::PersistAsync(const CancellationToken& token) {
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> copy;
    {
        // The lock covers the copy only, so events and requests do not wait for the store's file
        // work.
        std::lock_guard lock(mutex_);
        copy.assign(discovered_.begin(), discovered_.end());
    }
    Contracts::Json::OrderedMap<std::optional<std::vector<std::uint32_t>>> perCamera;
    for (auto& [model, ids] : copy) {
        // Sorts the copy, not the map, which keeps its order of arrival. After a restart the
        // loaded ids therefore start in ascending order, with new ones behind them.
        std::sort(ids.begin(), ids.end());
        perCamera.Set(std::move(model), std::move(ids));
    }
    store_->SaveAsync(DiscoveredPropertiesFile(kFileVersion, std::move(perCamera)), token);
}

void DiagnosticsPropertyDiscoveryService::FinalSaveAsync() {
    // A token of its own is needed, because during shutdown the loop's token is already cancelled
    // and would end the save at once. It is declared before the timer, whose callback refers to
    // it, and so is destroyed after it.
    CancellationTokenSource bound;
    const std::unique_ptr<Utils::ITimer> deadline = timers_->CreatePending([&bound] { bound.Cancel(); });
    deadline->Change(std::chrono::duration_cast<std::chrono::milliseconds>(kFinalSaveTimeout),
                     Utils::ITimer::kInfinite);
    try {
        PersistAsync(bound.Token());
    } catch (const OperationCanceledException&) {
        // A cancellation that did not come from the time limit is unexpected and goes to the
        // caller as a failure.
        if (!bound.IsCancellationRequested()) {
            throw;
        }
        logger_.Warning(
            "Final discovered-properties save timed out after {TimeoutSeconds}s during shutdown; in-memory "
            "state was not persisted.",
            static_cast<std::int64_t>(kFinalSaveTimeout.count()));
    }
    deadline->Dispose();
}

void DiagnosticsPropertyDiscoveryService::PersistLoopAsync(const CancellationToken& token) {
    Lumiq::Coord::ThreadRegistry::SetCurrentThreadName("DiscoveredPropertiesPersist");
    try {
        for (;;) {
            // Signals are emptied before the map is copied. The other way round, an id added
            // between the copy and the emptying would lose its signal and wait for some later
            // save.
            signals_.Read(token);
            while (signals_.TryRead().has_value()) {
                // Signals that came during the wait or the last save: one save covers them all.
            }
            PersistAsync(token);
        }
    } catch (const OperationCanceledException&) {
        // Cancellation is the normal end only when this loop's token asked for it; otherwise it
        // counts as a failure and skips the final save below.
        if (!token.IsCancellationRequested()) {
            loopFailure_ = std::current_exception();
        }
    } catch (const ChannelClosedException&) {
        // Closed only by DisposeAsync, after it cancelled the loop: the final save follows.
    } catch (...) {
        loopFailure_ = std::current_exception();
    }
    // After a failure the thread makes no further save and leaves that to DisposeAsync. A final
    // save that throws is recorded too, so DisposeAsync tries once more.
    if (!loopFailure_) {
        try {
            FinalSaveAsync();
        } catch (...) {
            loopFailure_ = std::current_exception();
        }
    }
    if (loopFailure_) {
        logger_.Error(loopFailure_, "Discovered-properties persist loop failed");
    }
}

void DiagnosticsPropertyDiscoveryService::DisposeAsync() noexcept {
    // The exchange lets one caller through; a second one returns at once, even while the first is
    // still joining.
    if (disposed_.exchange(true)) {
        return;
    }
    loopCancellation_.Cancel();
    signals_.Close();
    // Joining before loopFailure_ is read makes the thread's last write to it visible here and
    // rules out two saves at the same time.
    if (persistThread_.joinable()) {
        persistThread_.join();
    }
    if (!loopFailure_) {
        return;
    }
    logger_.Warning(loopFailure_, "Persist task faulted during disposal");
    try {
        FinalSaveAsync();
    } catch (...) {
        logger_.Warning(std::current_exception(),
                        "Final discovered-properties save failed during shutdown; in-memory state was not "
                        "persisted.");
    }
}

}  // namespace Lumiqhost::Diagnostics::Features::Identity
