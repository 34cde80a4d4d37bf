#include "photogrammetry/PlaceholderModel.hpp"

namespace Meshfold {

std::vector<MeshData> PlaceholderCube() {
    MeshData cube;
    cube.name = kPlaceholderMeshName;
    cube.points = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},
                   {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f}};
    // Two counter-clockwise triangles per side, seen from outside.
    cube.faceVertexIndices = {0, 3, 2, 0, 2, 1,   // -z
                              4, 5, 6, 4, 6, 7,   // +z
                              0, 1, 5, 0, 5, 4,   // -y
                              3, 7, 6, 3, 6, 2,   // +y
                              0, 4, 7, 0, 7, 3,   // -x
                              1, 2, 6, 1, 6, 5};  // +x
    cube.faceVertexCounts.assign(12, 3);
    for (const std::array<float, 3>& outward :
         {std::array<float, 3>{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}}) {
        cube.faceNormals.insert(cube.faceNormals.end(), 2, outward);
    }
    return {cube};
}

ModelAsset PlaceholderAsset() {
    return ModelAsset::FromMeshes(PlaceholderCube(), kPlaceholderRootName, kPlaceholderDocumentation);
}

}  // namespace Meshfold
