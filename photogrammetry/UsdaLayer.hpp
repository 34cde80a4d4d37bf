#pragma once
// Our subset of the USD text format: one layer of Mesh prims (points, faceVertexCounts,
// faceVertexIndices, and normals with one normal per face: interpolation "uniform"), each under an
// Xform. Enough to write the placeholder model and to read it
// (or any layer written in the same subset) back for the export.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "photogrammetry/MeshData.hpp"

namespace Meshfold {

class UsdaFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The text of a layer holding `meshes` under one Xform named `rootName`; `documentation` becomes
// the layer's doc string.
std::string WriteUsdaLayer(const std::vector<MeshData>& meshes, std::string_view rootName,
                           std::string_view documentation);

// Reads every `def Mesh` of the layer; throws UsdaFormatError when the text is not a USD text
// layer or a mesh is malformed (missing attribute, index out of range, counts not adding up,
// per-face normals not one per face). Normals of another interpolation are not read.
std::vector<MeshData> ReadUsdaLayer(std::string_view text);

}  // namespace Meshfold
