#pragma once
// The engine of this platform, which has no photogrammetry engine: it does not reconstruct. A
// session checks each staged photo (a link to a readable regular file with a JPEG or PNG
// signature; otherwise an invalidSample with the reason), reports inputComplete, one
// requestProgressInfo saying what it is and which configuration it got, requestProgress in ten
// steps, then a requestError when no photo is usable, or else writes a placeholder model (see
// PlaceholderModel) to the request's path and reports requestComplete; processingComplete last.
// A cancel gives processingCancelled instead. The stream then ends. The model's format follows
// the path's extension: .usdz, .usda, .obj, .ply, .stl, .glb, .gltf; any other fails process().
// Each progress step first waits the engine's step delay, so a host sees progress over time and
// can cancel a run; a cancel ends that wait at once. The run happens on a worker thread of the
// session, joined when the session goes away.
#include <chrono>
#include <string>

#include "photogrammetry/PhotogrammetryEngine.hpp"

namespace Meshfold {

class StandInEngine : public PhotogrammetryEngine {
  public:
    // The environment variable that sets the step delay, in whole milliseconds.
    static constexpr const char* kStepDelayVariable = "MESHFOLD_STANDIN_STEP_MS";
    static constexpr std::chrono::milliseconds kDefaultStepDelay{100};
    static constexpr std::chrono::milliseconds kMaxStepDelay{60000};

    struct StepDelaySetting {
        std::chrono::milliseconds delay = kDefaultStepDelay;
        // Why the value was refused (the default is used then); empty when it was taken.
        std::string refusal;
    };

    // The step delay that `value` of kStepDelayVariable asks for (nullptr: the variable is not
    // set). Only a whole number from 0 to kMaxStepDelay in decimal digits is taken; never throws.
    static StepDelaySetting StepDelayFrom(const char* value);

    explicit StandInEngine(std::chrono::milliseconds stepDelay) : stepDelay_(stepDelay) {}

    bool isSupported() const override { return true; }

    std::shared_ptr<PhotogrammetrySession> create(const std::filesystem::path& input,
                                                  const Configuration& configuration) override;

    // The extensions (lower case, with the dot) that the stand-in can write.
    static bool CanWrite(const std::filesystem::path& modelFile);

  private:
    std::chrono::milliseconds stepDelay_;
};

}  // namespace Meshfold
