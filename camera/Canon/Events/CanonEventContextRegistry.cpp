/*
 * Hands out numbers that stand for callback contexts and finds the entry again when a number comes
 * back. Both allocate calls fill a different half of the entry and share one counter and one map.
 * An entry stays until it is freed, so each allocation needs a matching free.
 */
#include "camera/Canon/Events/CanonEventContextRegistry.hpp"

#include <utility>

namespace Lumiqhost::Canon::Events {

CanonEventContextRegistry& CanonEventContextRegistry::Instance() {
    static CanonEventContextRegistry registry;
    return registry;
}

std::uintptr_t CanonEventContextRegistry::AllocateCameraContext(
    std::shared_ptr<CanonEventHandlerContext> context, std::shared_ptr<ICanonEventHandlers> handlers) {
    return Add(Entry{std::move(context), nullptr, std::move(handlers)});
}

std::uintptr_t CanonEventContextRegistry::AllocateProgressContext(
    std::string progressFilePath, std::shared_ptr<ICanonEventHandlers> handlers) {
    return Add(Entry{nullptr, std::make_shared<const std::string>(std::move(progressFilePath)),
                     std::move(handlers)});
}

std::uintptr_t CanonEventContextRegistry::Add(Entry entry) {
    std::lock_guard lock(mutex_);
    // Incremented before use, so the first value is 1 and 0 stays free to mean no context.
    const std::uintptr_t value = ++lastIssued_;
    entries_.emplace(value, std::move(entry));
    return value;
}

std::optional<CanonEventContextRegistry::Entry> CanonEventContextRegistry::Resolve(
    std::uintptr_t value) const {
    if (value == 0) {
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(value);
    if (found == entries_.end()) {
        return std::nullopt;
    }
    // The copy shares ownership, so its objects outlive a free on another thread.
    return found->second;
}

bool CanonEventContextRegistry::Free(std::uintptr_t value) {
    // Declared before the lock so that it is destroyed after the unlock; destructors of the freed
    // objects then run outside the mutex.
    Entry freed;
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(value);
    if (found == entries_.end()) {
        return false;
    }
    freed = std::move(found->second);
    entries_.erase(found);
    return true;
}

}  // namespace Lumiqhost::Canon::Events
