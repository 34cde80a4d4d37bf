#pragma once
// The engine of this platform, which has no photogrammetry engine: it does not reconstruct. A
// session checks each staged photo (a link to a readable regular file with a JPEG or PNG
// signature; otherwise an invalidSample with the reason), reports inputComplete, one
// requestProgressInfo saying what it is and which configuration it got, requestProgress in ten
// steps, then a requestError when no photo is usable, or else writes a placeholder model (see
// PlaceholderModel) to the request's path and reports requestComplete; processingComplete last.
// A cancel gives processingCancelled instead. The stream then ends. The model's format follows
// the path's extension: .usdz, .usda, .obj, .ply, .stl, .glb, .gltf; any other fails process().
// The run happens on a worker thread of the session, joined when the session goes away.
#include "photogrammetry/PhotogrammetryEngine.hpp"

namespace Meshfold {

class StandInEngine : public PhotogrammetryEngine {
  public:
    bool isSupported() const override { return true; }

    std::shared_ptr<PhotogrammetrySession> create(const std::filesystem::path& input,
                                                  const Configuration& configuration) override;

    // The extensions (lower case, with the dot) that the stand-in can write.
    static bool CanWrite(const std::filesystem::path& modelFile);
};

}  // namespace Meshfold
