#include "photogrammetry/ModelAsset.hpp"

#include <assimp/BlobIOSystem.h>
#include <assimp/cexport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "base/text/AsciiCase.hpp"
#include "base/text/WholeFile.hpp"
#include "photogrammetry/MovedAsideFile.hpp"
#include "photogrammetry/UsdaLayer.hpp"
#include "photogrammetry/UsdzArchive.hpp"
#include "photogrammetry/Uuid.hpp"

namespace Meshfold {

namespace {

namespace fs = std::filesystem;

std::string LowerExtension(const fs::path& file) {
    return Lumiq::Text::ToLowerAscii(file.extension().string());
}

// The meshes of an assimp scene: its faces of three or more corners, points as stored (node
// transforms are not applied; the models the tool exports carry none).
std::vector<MeshData> MeshesOf(const aiScene& scene) {
    std::vector<MeshData> meshes;
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh& source = *scene.mMeshes[m];
        MeshData mesh;
        mesh.name = source.mName.length > 0 ? source.mName.C_Str() : "mesh" + std::to_string(m);
        for (unsigned v = 0; v < source.mNumVertices; ++v) {
            const aiVector3D& p = source.mVertices[v];
            mesh.points.push_back({p.x, p.y, p.z});
        }
        for (unsigned f = 0; f < source.mNumFaces; ++f) {
            const aiFace& face = source.mFaces[f];
            if (face.mNumIndices < 3) {
                continue;
            }
            mesh.faceVertexCounts.push_back(static_cast<int>(face.mNumIndices));
            for (unsigned k = 0; k < face.mNumIndices; ++k) {
                mesh.faceVertexIndices.push_back(static_cast<int>(face.mIndices[k]));
            }
        }
        meshes.push_back(std::move(mesh));
    }
    return meshes;
}

// The unit normal of the face whose corners are `corners` (Newell's method: the side from which
// they run counter-clockwise); zero for a face without area.
aiVector3D WindingNormal(const std::vector<aiVector3D>& corners) {
    aiVector3D normal(0, 0, 0);
    for (size_t i = 0; i < corners.size(); ++i) {
        const aiVector3D& a = corners[i];
        const aiVector3D& b = corners[(i + 1) % corners.size()];
        normal.x += (a.y - b.y) * (a.z + b.z);
        normal.y += (a.z - b.z) * (a.x + b.x);
        normal.z += (a.x - b.x) * (a.y + b.y);
    }
    return normal.NormalizeSafe();
}

// An assimp mesh of `source` (polygons split into triangle fans). Every face corner is a vertex
// of its own carrying its face's normal (the mesh's own, else the one its winding gives), so
// that no format averages the normals of faces that share a point.
aiMesh* MeshOf(const MeshData& source) {
    auto* mesh = new aiMesh();
    mesh->mName = aiString(source.name);
    mesh->mMaterialIndex = 0;
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    std::vector<aiVector3D> vertices;
    std::vector<aiVector3D> normals;
    size_t corner = 0;
    for (size_t face = 0; face < source.faceVertexCounts.size(); ++face) {
        const size_t count = static_cast<size_t>(source.faceVertexCounts[face]);
        std::vector<aiVector3D> corners;
        for (size_t k = 0; k < count; ++k) {
            const auto& p = source.points[static_cast<size_t>(source.faceVertexIndices[corner + k])];
            corners.emplace_back(p[0], p[1], p[2]);
        }
        const aiVector3D normal = face < source.faceNormals.size()
                                      ? aiVector3D(source.faceNormals[face][0], source.faceNormals[face][1],
                                                   source.faceNormals[face][2])
                                      : WindingNormal(corners);
        for (size_t k = 1; k + 1 < count; ++k) {
            for (size_t fan : {size_t{0}, k, k + 1}) {
                vertices.push_back(corners[fan]);
                normals.push_back(normal);
            }
        }
        corner += count;
    }
    mesh->mNumVertices = static_cast<unsigned>(vertices.size());
    mesh->mVertices = new aiVector3D[vertices.size()];
    mesh->mNormals = new aiVector3D[vertices.size()];
    std::copy(vertices.begin(), vertices.end(), mesh->mVertices);
    std::copy(normals.begin(), normals.end(), mesh->mNormals);
    mesh->mNumFaces = static_cast<unsigned>(vertices.size() / 3);
    mesh->mFaces = new aiFace[mesh->mNumFaces];
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        aiFace& triangle = mesh->mFaces[f];
        triangle.mNumIndices = 3;
        triangle.mIndices = new unsigned[3]{3 * f, 3 * f + 1, 3 * f + 2};
    }
    return mesh;
}

// An assimp scene of `meshes`, one default material.
std::unique_ptr<aiScene> SceneOf(const std::vector<MeshData>& meshes, const std::string& rootName) {
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode(rootName);
    scene->mNumMaterials = 1;
    scene->mMaterials = new aiMaterial*[1];
    scene->mMaterials[0] = new aiMaterial();
    aiString materialName(std::string("default"));
    scene->mMaterials[0]->AddProperty(&materialName, AI_MATKEY_NAME);
    scene->mNumMeshes = static_cast<unsigned>(meshes.size());
    scene->mMeshes = new aiMesh*[meshes.size()];
    scene->mRootNode->mNumMeshes = scene->mNumMeshes;
    scene->mRootNode->mMeshes = new unsigned[meshes.size()];
    for (size_t m = 0; m < meshes.size(); ++m) {
        scene->mMeshes[m] = MeshOf(meshes[m]);
        scene->mRootNode->mMeshes[m] = static_cast<unsigned>(m);
    }
    return scene;
}

const char* AssimpFormatFor(const std::string& extension) {
    if (extension == ".obj") {
        return "obj";
    }
    if (extension == ".stl") {
        return "stl";
    }
    if (extension == ".ply") {
        return "ply";
    }
    if (extension == ".glb") {
        return "glb2";
    }
    if (extension == ".gltf") {
        return "gltf2";
    }
    return nullptr;
}

// Writes `bytes` to a new hidden file in the folder of `destination` and checks it whole: every
// write, the size on disk, the close. Returns the hidden file's path; on a failure removes it and
// throws fs::filesystem_error naming `destination`.
fs::path WriteHiddenFile(const fs::path& destination, std::string_view bytes, const FileWriteCalls& calls) {
    fs::path temporary = destination;
    temporary.replace_filename(".meshfold-" + NewUpperCaseUuid() + ".tmp");
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw fs::filesystem_error("cannot create", temporary,
                                   std::error_code(errno, std::generic_category()));
    }
    auto fail = [&](const std::string& what, std::error_code error, bool closed) {
        if (!closed) {
            calls.close(fd);  // the file is given up; a failing close adds nothing to the failure
        }
        ::unlink(temporary.c_str());
        throw fs::filesystem_error(what, destination, error);
    };
    std::string_view rest = bytes;
    while (!rest.empty()) {
        ssize_t written = calls.write(fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            fail("cannot write", std::error_code(errno, std::generic_category()), false);
        }
        if (written == 0) {
            fail("cannot write", std::make_error_code(std::errc::no_space_on_device), false);
        }
        rest.remove_prefix(static_cast<size_t>(written));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        fail("cannot check the size of", std::error_code(errno, std::generic_category()), false);
    }
    if (static_cast<unsigned long long>(info.st_size) != bytes.size()) {
        fail("written short (" + std::to_string(info.st_size) + " of " + std::to_string(bytes.size()) +
                 " bytes on disk)",
             std::make_error_code(std::errc::io_error), false);
    }
    if (calls.close(fd) != 0) {
        fail("cannot write", std::error_code(errno, std::generic_category()), true);
    }
    return temporary;
}

// Exports through assimp into memory, then writes the model and every companion the exporter made
// (a material or buffer file) beside `destination`, the model first.
void ExportWithAssimp(const aiScene& scene, const char* format, const fs::path& destination,
                      const FileWriteCalls& calls) {
    const std::string name = destination.filename().string();
    Assimp::Exporter exporter;
    auto* files = new Assimp::BlobIOSystem(name);
    exporter.SetIOHandler(files);  // the exporter owns it
    if (exporter.Export(&scene, format, name) != aiReturn_SUCCESS) {
        throw ModelExportError(exporter.GetErrorString());
    }
    std::unique_ptr<aiExportDataBlob> written(files->GetBlobChain());
    if (written == nullptr) {
        throw ModelExportError("The exporter wrote nothing for " + destination.string());
    }
    std::vector<FileBytes> produced;
    for (const aiExportDataBlob* blob = written.get(); blob != nullptr; blob = blob->next) {
        fs::path file(blob->name.C_Str());
        if (file.empty() || file != file.filename() || file == "." || file == "..") {
            throw ModelExportError("The exporter named a file outside the model's folder: " + file.string());
        }
        produced.push_back(
            FileBytes{.destination = destination.parent_path() / file,
                      .bytes = std::string_view(static_cast<const char*>(blob->data), blob->size)});
    }
    WriteFilesAtomically(produced, calls);
}

}  // namespace

void WriteFilesAtomically(const std::vector<FileBytes>& files, const FileWriteCalls& calls) {
    // Something other than a file at a destination would be moved aside and lost: refused first.
    for (const FileBytes& file : files) {
        fs::file_status status = fs::symlink_status(file.destination);
        if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_symlink(status)) {
            throw fs::filesystem_error("something other than a file is at", file.destination,
                                       std::make_error_code(std::errc::is_a_directory));
        }
    }
    std::vector<fs::path> temporaries;
    struct RemoveTemporaries {
        std::vector<fs::path>& paths;
        ~RemoveTemporaries() {
            for (const fs::path& path : paths) {
                if (!path.empty()) {
                    ::unlink(path.c_str());
                }
            }
        }
    } removeTemporaries{temporaries};
    for (const FileBytes& file : files) {
        temporaries.push_back(WriteHiddenFile(file.destination, file.bytes, calls));
    }
    // On a failure each of these puts back, as it goes, the file that was at its destination.
    std::vector<MovedAsideFile> replaced;
    std::vector<fs::path> added;
    try {
        for (size_t i = 0; i < files.size(); ++i) {
            const fs::path& destination = files[i].destination;
            bool existed = fs::exists(fs::symlink_status(destination));
            if (existed) {
                replaced.push_back(MovedAsideFile::KeptAside(destination));
            }
            if (calls.rename(temporaries[i].c_str(), destination.c_str()) != 0) {
                throw fs::filesystem_error("cannot move into place", temporaries[i], destination,
                                           std::error_code(errno, std::generic_category()));
            }
            temporaries[i].clear();
            if (!existed) {
                added.push_back(destination);
            }
        }
    } catch (...) {
        for (const fs::path& destination : added) {
            ::unlink(destination.c_str());
        }
        throw;
    }
    for (MovedAsideFile& previous : replaced) {
        previous.Discard();
    }
}

void WriteFileAtomically(const fs::path& destination, std::string_view bytes, const FileWriteCalls& calls) {
    WriteFilesAtomically({FileBytes{.destination = destination, .bytes = bytes}}, calls);
}

ModelAsset::ModelAsset() = default;
ModelAsset::~ModelAsset() = default;
ModelAsset::ModelAsset(ModelAsset&&) noexcept = default;
ModelAsset& ModelAsset::operator=(ModelAsset&&) noexcept = default;

ModelAsset ModelAsset::Load(const fs::path& file) {
    ModelAsset asset;
    asset.rootName_ = file.stem().string();
    try {
        std::string extension = LowerExtension(file);
        if (extension == ".usda" || extension == ".usdz") {
            std::string bytes = Lumiq::Text::ReadWholeFile(file);
            asset.meshes_ = ReadUsdaLayer(extension == ".usdz" ? ReadUsdzTextLayer(bytes) : bytes);
        } else {
            Assimp::Importer importer;
            const aiScene* scene = importer.ReadFile(file.string(), aiProcess_Triangulate);
            if (scene == nullptr) {
                throw ModelExportError(importer.GetErrorString());
            }
            asset.meshes_ = MeshesOf(*scene);
        }
        if (asset.meshes_.empty()) {
            throw ModelExportError("The model file " + file.string() + " holds no mesh");
        }
        asset.scene_ = SceneOf(asset.meshes_, asset.rootName_);
    } catch (const std::exception& error) {
        asset.meshes_.clear();
        asset.loadError_ = error.what();
    }
    return asset;
}

ModelAsset ModelAsset::FromMeshes(std::vector<MeshData> meshes, std::string rootName,
                                  std::string documentation) {
    ModelAsset asset;
    asset.meshes_ = std::move(meshes);
    asset.rootName_ = std::move(rootName);
    asset.documentation_ = std::move(documentation);
    asset.scene_ = SceneOf(asset.meshes_, asset.rootName_);
    return asset;
}

void ModelAsset::Export(const fs::path& destination, const FileWriteCalls& calls) const {
    if (!loadError_.empty()) {
        throw ModelExportError(loadError_);
    }
    std::string extension = LowerExtension(destination);
    if (extension == ".usda") {
        WriteFileAtomically(destination, WriteUsdaLayer(meshes_, rootName_, documentation_), calls);
        return;
    }
    if (extension == ".usdz") {
        WriteFileAtomically(
            destination, WriteUsdzArchive("model.usda", WriteUsdaLayer(meshes_, rootName_, documentation_)),
            calls);
        return;
    }
    const char* format = AssimpFormatFor(extension);
    if (format == nullptr) {
        throw ModelExportError("No exporter for the file extension \"" + extension + "\"");
    }
    ExportWithAssimp(*scene_, format, destination, calls);
}

}  // namespace Meshfold
