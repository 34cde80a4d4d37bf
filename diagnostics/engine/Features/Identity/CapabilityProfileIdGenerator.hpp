#pragma once

#include <span>
#include <string>

#include "diagnostics/contract/results/identity/CameraCapabilityPropertySnapshot.hpp"

namespace Lumiqhost::Diagnostics::Features::Identity {

// A short fingerprint of one identity probe: equal support patterns (in the same order) give the same id,
// a change of any property's support level, canRead, canSet or canEnumerateValues gives another. The id
// is the first 16 lower-case hex digits of the SHA-256 digest of the UTF-8 text that lists, for the body,
// lens and dynamic results in turn, "category:name:supportLevel:canRead:canSet:canEnumerateValues;" with
// the flags as 1 or 0. Stateless, any thread; throws std::runtime_error when the digest cannot be made.
class CapabilityProfileIdGenerator {
  public:
    using Snapshot = Contracts::Results::Identity::CameraCapabilityPropertySnapshot;

    static std::string Generate(std::span<const Snapshot> body, std::span<const Snapshot> lens,
                                std::span<const Snapshot> dynamic);
};

}  // namespace Lumiqhost::Diagnostics::Features::Identity
