#pragma once

#include <optional>
#include <string>

#include "base/coord/CancellationToken.hpp"
#include "diagnostics/contract/features/identity/DiscoveredPropertiesFile.hpp"

namespace Lumiqhost::Diagnostics::Features::Identity {

// Where the discovered property ids of every camera model are kept between runs. Path is fixed for the
// life of the store. Load and SaveAsync are called by one thread at a time (the discovery service's
// loop, then its disposal); a store is expected to end a save soon once `token` is cancelled, with
// Lumiq::Coord::OperationCanceledException.
class IDiscoveredPropertiesStore {
  public:
    virtual ~IDiscoveredPropertiesStore() = default;

    virtual const std::string& Path() const = 0;
    // The stored content, or none when there is nothing usable.
    virtual std::optional<DiscoveredPropertiesFile> Load() = 0;
    virtual void SaveAsync(const DiscoveredPropertiesFile& file,
                           const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Diagnostics::Features::Identity
