/*
 * Gives the console its client id, fixed at construction: a creation time of 1000 yields
 * "InterActive_1000".
 */
#include "server/InterActive/InterActiveCommandStorage.hpp"

#include <chrono>

namespace Lumiqhost::InterActive {

InterActiveCommandStorage::InterActiveCommandStorage(std::int64_t createdUnixMilliseconds)
    : clientId_("InterActive_" + std::to_string(createdUnixMilliseconds)) {}

// Uses the system clock, because a steady clock would not count from the Unix epoch.
InterActiveCommandStorage::InterActiveCommandStorage()
    : InterActiveCommandStorage(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count()) {}

}  // namespace Lumiqhost::InterActive
