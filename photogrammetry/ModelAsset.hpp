#pragma once
// A 3D model loaded from a file, or built from meshes, that can be exported to a file whose
// extension selects the format: ".usdz" and ".usda" through our USD subset, ".obj", ".stl",
// ".ply", ".glb" and ".gltf" through assimp. Loading never fails on its own: a model that cannot
// be read fails at its export, with the reader's description. In every format each face carries
// its own normal: the mesh's, else the one its winding gives. Assimp's logging stays off.
//
// Every file of an export (the model and any companion the format writes beside it, such as the
// ".mtl" of an OBJ or the ".bin" of a glTF) is written whole under a hidden temporary name beside
// its destination and checked (every write, the size on disk, the close) before anything is moved;
// then the model goes over its destination first and the companions after it. A failure at any
// point leaves the destinations as they were: nothing half written takes a place, and a move that
// fails puts back what the earlier moves replaced.
//
// Instances are independent: two threads may each load and export their own asset.
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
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

// The system calls through which an exported file reaches the disk and its place. Tests put in
// failing ones to act out a full disk, a failing close or a move that is refused. Called from the
// exporting thread; two exports may call them at the same time.
struct FileWriteCalls {
    std::function<ssize_t(int fd, const void* data, size_t size)> write = ::write;
    std::function<int(int fd)> close = ::close;
    std::function<int(const char* from, const char* to)> rename = ::rename;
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

    // Throws ModelExportError with the reader's or the exporter's description, or
    // std::filesystem::filesystem_error when a file cannot be written whole or moved into place.
    void Export(const std::filesystem::path& destination, const FileWriteCalls& calls = {}) const;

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

// One file to write: its destination and its bytes.
struct FileBytes {
    std::filesystem::path destination;
    std::string_view bytes;
};

// Writes every file under a hidden temporary name beside its destination and checks it whole, then
// moves them over their destinations in the order given: either all take their places or none does.
// Throws std::filesystem::filesystem_error; no temporary file is left.
void WriteFilesAtomically(const std::vector<FileBytes>& files, const FileWriteCalls& calls = {});

// WriteFilesAtomically for one file.
void WriteFileAtomically(const std::filesystem::path& destination, std::string_view bytes,
                         const FileWriteCalls& calls = {});

}  // namespace Meshfold
