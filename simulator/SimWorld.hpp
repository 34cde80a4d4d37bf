#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "simulator/SimCamera.hpp"
#include "simulator/SimContent.hpp"
#include "simulator/SimScenario.hpp"

namespace Lumiq::Sim {

// The physical world: the scenario it was made from, the cameras with their cards and
// files, and the generated content of new files. It lasts for the whole process (the
// library is never unloaded) and is replaced only by loading another scenario.
//
// Not thread-safe: the simulator's lock guards it. Load expects a checked scenario
// (ParseScenario); a picture that cannot be encoded throws std::runtime_error.
class SimWorld {
  public:
    // Replaces the cameras by those of `scenario`, with their cards and files.
    void Load(SimScenario scenario);
    bool IsLoaded() const { return loaded_; }
    const SimScenario& Scenario() const { return scenario_; }

    std::vector<SimCamera>& Cameras() { return cameras_; }
    bool HasCamera(int index) const { return index >= 0 && index < static_cast<int>(cameras_.size()); }

    // The folder at `path` ("DCIM/100SIMCM") on `card`, made when missing.
    static std::shared_ptr<SimFolder> FolderAt(SimCard& card, const std::string& path);
    static std::shared_ptr<SimFolder> PictureFolder(SimCard& card);
    // A camera's property value (0 when it has no such property).
    static std::uint32_t PropertyValue(const SimCamera& camera, std::uint32_t id);
    // The time stamp of a file made now.
    static std::uint32_t FileTimeNow();

    // A new file of `camera`, numbered and stamped, with no content yet.
    std::shared_ptr<SimFile> NewFile(const SimCamera& camera);
    // `magic` line and metadata, then filler: `size` bytes in all.
    SimContent MakeFiller(const SimCamera& camera, std::uint64_t number, const std::string& name,
                          const char* magic, std::uint64_t size) const;
    // A test-card JPEG with the metadata (and the current ISO, Tv and Av) in a comment.
    SimContent MakePicture(const SimCamera& camera, std::uint64_t number, const std::string& name,
                           const SimOutputConfig& output) const;

  private:
    void AddScenarioFile(SimCamera& camera, SimCard& card, int cardIndex, const SimFileConfig& fileConfig);
    std::string Metadata(const SimCamera& camera, std::uint64_t number, const std::string& name,
                         bool withSettings) const;

    SimScenario scenario_;
    std::vector<SimCamera> cameras_;
    std::uint64_t nextFileNumber_ = 1;
    bool loaded_ = false;
};

}  // namespace Lumiq::Sim
