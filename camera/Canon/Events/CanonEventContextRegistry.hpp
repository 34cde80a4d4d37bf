#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "camera/Canon/Events/CanonEventHandlerContext.hpp"

namespace Lumiqhost::Canon {
class ICanonEventHandlers;
}

namespace Lumiqhost::Canon::Events {

// The one process-wide map from the context values the SDK receives to what they stand for: a camera's
// callback context, or the progress-file path of a movie download, each with the event handlers it
// serves. A value is a non-zero number issued once and never again (never a pointer), so a freed or
// unknown value resolves to nothing instead of to freed memory. Any thread: lookups copy the entry out
// under a short mutex (never the SDK lock) and never wait for anything else.
class CanonEventContextRegistry {
  public:
    struct Entry {
        std::shared_ptr<CanonEventHandlerContext> Context;    // camera contexts
        std::shared_ptr<const std::string> ProgressFilePath;  // progress contexts
        std::shared_ptr<ICanonEventHandlers> Handlers;
    };

    static CanonEventContextRegistry& Instance();

    std::uintptr_t AllocateCameraContext(std::shared_ptr<CanonEventHandlerContext> context,
                                         std::shared_ptr<ICanonEventHandlers> handlers);
    std::uintptr_t AllocateProgressContext(std::string progressFilePath,
                                           std::shared_ptr<ICanonEventHandlers> handlers);
    // None for 0, a freed value or one never issued.
    std::optional<Entry> Resolve(std::uintptr_t value) const;
    // Removes the entry; false when there was none.
    bool Free(std::uintptr_t value);

    static std::uintptr_t FromContext(void* context) noexcept {
        return reinterpret_cast<std::uintptr_t>(context);
    }
    static void* ToContext(std::uintptr_t value) noexcept { return reinterpret_cast<void*>(value); }

  private:
    std::uintptr_t Add(Entry entry);

    mutable std::mutex mutex_;
    std::uintptr_t lastIssued_ = 0;                      // guarded by mutex_
    std::unordered_map<std::uintptr_t, Entry> entries_;  // guarded by mutex_
};

}  // namespace Lumiqhost::Canon::Events
