#pragma once

#include <optional>
#include <string>

#include "diagnostics/engine/Features/Identity/IDiscoveredPropertiesStore.hpp"

namespace Lumiqhost::Diagnostics::Tests {

// A discovered-properties store for the identity tests whose file never exists: nothing loads, saves
// are dropped. Any thread.
class IdentityNoFileStore final : public Features::Identity::IDiscoveredPropertiesStore {
  public:
    static constexpr const char* kPath = "/nowhere/lumiq.discovered-properties.json";

    const std::string& Path() const override { return path_; }
    std::optional<Features::Identity::DiscoveredPropertiesFile> Load() override { return std::nullopt; }
    void SaveAsync(const Features::Identity::DiscoveredPropertiesFile&,
                   const Lumiq::Coord::CancellationToken&) override {}

  private:
    const std::string path_ = kPath;
};

}  // namespace Lumiqhost::Diagnostics::Tests
