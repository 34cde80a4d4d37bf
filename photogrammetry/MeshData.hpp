#pragma once
// A polygon mesh as the tool's model files carry it: points, the vertex count of each face and
// the point index of each face corner, faces listed one after another; and, when the model has
// them, one normal per face (in face order, unit length, pointing to the side from which the
// face's corners run counter-clockwise).
#include <array>
#include <string>
#include <vector>

namespace Meshfold {

struct MeshData {
    std::string name;
    std::vector<std::array<float, 3>> points;
    std::vector<int> faceVertexCounts;
    std::vector<int> faceVertexIndices;
    std::vector<std::array<float, 3>> faceNormals;  // empty, or one per face
};

}  // namespace Meshfold
