/*
 * Keeps one process-wide id in an atomic, stored with release and read with acquire order, 0 until
 * recorded.
 */
#include "app/lumiqhost/MainThreadId.hpp"

namespace Lumiqhost {

namespace {

std::atomic<std::int32_t> mainThreadId{0};

}  // namespace

std::int32_t MainThreadId() noexcept {
    return mainThreadId.load(std::memory_order_acquire);
}

void RecordMainThreadId(std::int32_t id) noexcept {
    mainThreadId.store(id, std::memory_order_release);
}

}  // namespace Lumiqhost
