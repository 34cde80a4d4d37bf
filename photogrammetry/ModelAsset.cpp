#include "photogrammetry/ModelAsset.hpp"

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <fcntl.h>
#include <unistd.h>
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#include "base/util/UserTemporaryDirectory.hpp"
#include "photogrammetry/UsdaLayer.hpp"
#include "photogrammetry/UsdzArchive.hpp"
#include "photogrammetry/Uuid.hpp"

namespace Meshfold {

namespace {

namespace fs = std::filesystem;

std::string LowerExtension(const fs::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

std::string ReadWholeFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::system_error(errno, std::generic_category(), "cannot open " + file.string());
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        throw std::system_error(errno, std::generic_category(), "cannot read " + file.string());
    }
    return bytes.str();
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
        aiVector3D normal = WindingNormal(corners);
        if (face < source.faceNormals.size()) {
            const auto& n = source.faceNormals[face];
            normal = aiVector3D(n[0], n[1], n[2]);
        }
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

// Exports into a private folder beside `destination`, then moves every file it produced (the
// model and any companion such as a material or buffer file) into place, the model last.
void ExportWithAssimp(const aiScene& scene, const char* format, const fs::path& destination) {
    fs::path folder = destination.parent_path().empty() ? fs::path(".") : destination.parent_path();
    fs::path work = folder / (".meshfold-export-" + NewUpperCaseUuid());
    Lumiq::Util::CreatePrivateDirectory(work);
    struct RemoveWork {
        fs::path path;
        ~RemoveWork() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } removeWork{work};

    Assimp::Exporter exporter;
    if (exporter.Export(&scene, format, (work / destination.filename()).string()) != aiReturn_SUCCESS) {
        throw ModelExportError(exporter.GetErrorString());
    }
    std::vector<fs::path> produced;
    for (const auto& entry : fs::directory_iterator(work)) {
        if (entry.path().filename() != destination.filename()) {
            produced.push_back(entry.path());
        }
    }
    produced.push_back(work / destination.filename());
    for (const fs::path& file : produced) {
        fs::rename(file, folder / file.filename());
    }
}

}  // namespace

void WriteFileAtomically(const fs::path& destination, std::string_view bytes) {
    fs::path temporary = destination;
    temporary.replace_filename(".meshfold-" + NewUpperCaseUuid() + ".tmp");
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw fs::filesystem_error("cannot create", temporary,
                                   std::error_code(errno, std::generic_category()));
    }
    std::string_view rest = bytes;
    while (!rest.empty()) {
        ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            std::error_code error(errno, std::generic_category());
            ::close(fd);
            ::unlink(temporary.c_str());
            throw fs::filesystem_error("cannot write", temporary, error);
        }
        rest.remove_prefix(static_cast<size_t>(written));
    }
    if (::close(fd) != 0) {
        std::error_code error(errno, std::generic_category());
        ::unlink(temporary.c_str());
        throw fs::filesystem_error("cannot write", temporary, error);
    }
    std::error_code error;
    fs::rename(temporary, destination, error);
    if (error) {
        ::unlink(temporary.c_str());
        throw fs::filesystem_error("cannot move into place", temporary, destination, error);
    }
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
            std::string bytes = ReadWholeFile(file);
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

void ModelAsset::Export(const fs::path& destination) const {
    if (!loadError_.empty()) {
        throw ModelExportError(loadError_);
    }
    std::string extension = LowerExtension(destination);
    if (extension == ".usda") {
        WriteFileAtomically(destination, WriteUsdaLayer(meshes_, rootName_, documentation_));
        return;
    }
    if (extension == ".usdz") {
        WriteFileAtomically(
            destination, WriteUsdzArchive("model.usda", WriteUsdaLayer(meshes_, rootName_, documentation_)));
        return;
    }
    const char* format = AssimpFormatFor(extension);
    if (format == nullptr) {
        throw ModelExportError("No exporter for the file extension \"" + extension + "\"");
    }
    ExportWithAssimp(*scene_, format, destination);
}

}  // namespace Meshfold
