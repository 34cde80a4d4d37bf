#pragma once
// A 3D model loaded from a file, or built from meshes, that can be exported to a file whose
// extension selects the format: ".usdz" and ".usda" through our USD subset, ".obj", ".stl",
// ".ply", ".glb" and ".gltf" through assimp. Loading never fails on its own: a model that cannot
// be read fails at its export, with the reader's description. In every format each face carries
// its own normal: the mesh's, else the one its winding gives. Every file is written under a
// temporary name beside the destination and renamed over it. Assimp's logging stays off.
// Instances are independent: two threads may each load and export their own asset.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "photogrammetry/MeshData.hpp"

struct aiScene;

namespace Meshfold {

class ModelExportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class ModelAsset {
  public:
    ~ModelAsset();
    ModelAsset(ModelAsset&&) noexcept;
    ModelAsset& operator=(ModelAsset&&) noexcept;

    static ModelAsset Load(const std::filesystem::path& file);

    // A model of `meshes` under a root named `rootName`, with `documentation` kept where the
    // format has room for it (the USD layer's doc string).
    static ModelAsset FromMeshes(std::vector<MeshData> meshes, std::string rootName,
                                 std::string documentation);

    // Throws ModelExportError with the reader's or the exporter's description.
    void Export(const std::filesystem::path& destination) const;

    // The model's meshes (empty when it could not be read).
    const std::vector<MeshData>& Meshes() const { return meshes_; }

  private:
    ModelAsset();

    std::vector<MeshData> meshes_;
    std::string rootName_;
    std::string documentation_;
    std::string loadError_;
    std::unique_ptr<aiScene> scene_;
};

// Writes `bytes` to a temporary file beside `destination` and renames it over `destination`.
void WriteFileAtomically(const std::filesystem::path& destination, std::string_view bytes);

}  // namespace Meshfold
