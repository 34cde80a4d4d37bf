#pragma once
// The model the stand-in engine writes: a unit cube centred on the origin (8 points, 12
// triangles, each with its side's outward normal), named and documented as a placeholder.
#include <vector>

#include "photogrammetry/MeshData.hpp"
#include "photogrammetry/ModelAsset.hpp"

namespace Meshfold {

inline constexpr const char* kPlaceholderRootName = "MeshfoldPlaceholder";
inline constexpr const char* kPlaceholderMeshName = "PlaceholderCube";
inline constexpr const char* kPlaceholderDocumentation =
    "Placeholder model written by the Meshfold stand-in engine: a unit cube, not a reconstruction of the "
    "photos.";

std::vector<MeshData> PlaceholderCube();

ModelAsset PlaceholderAsset();

}  // namespace Meshfold
