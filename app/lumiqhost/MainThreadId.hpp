#pragma once

#include <atomic>
#include <cstdint>

namespace Lumiqhost {

// The managed id of the process main thread: recorded once by the program's entry before any other
// thread of the program exists, read by the main loop's thread checks afterwards.
std::int32_t MainThreadId() noexcept;
void RecordMainThreadId(std::int32_t id) noexcept;

}  // namespace Lumiqhost
