// The model-asset layer: our USD text subset, the USDZ package, and export to every format,
// read back with assimp.
#include <assimp/scene.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <assimp/Importer.hpp>

#include <cerrno>
#include <fstream>
#include <functional>
#include <map>
#include <string_view>

#include "photogrammetry/ModelAsset.hpp"
#include "photogrammetry/PlaceholderModel.hpp"
#include "photogrammetry/UsdaLayer.hpp"
#include "photogrammetry/UsdzArchive.hpp"
#include "testing/TempDirectory.hpp"
#include "testing/TextFiles.hpp"

namespace Meshfold {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAreArray;

// Checks how models are written and read back, from the text layer up to whole exports. The
// placeholder cube is turned into a USD text layer, wrapped in a USDZ package or exported through
// ModelAsset, and the result is compared with the same cube or inspected with assimp. Damaged
// input must raise the error type of its own layer. The export tests also compare the folder's
// content, here by file name without order or subfolders, so that a leftover temporary file is
// noticed. Failures while files take their places are provoked by folders in the way or by a
// replaced rename call.
std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Compares with plain equality and no tolerance, so the numbers must survive being printed and
// parsed. The mesh name is not compared.
void ExpectSameMesh(const MeshData& actual, const MeshData& expected) {
    EXPECT_EQ(actual.points, expected.points);
    EXPECT_EQ(actual.faceVertexCounts, expected.faceVertexCounts);
    EXPECT_EQ(actual.faceVertexIndices, expected.faceVertexIndices);
    EXPECT_EQ(actual.faceNormals, expected.faceNormals);
}

// The documentation string must be in the file itself, so that anyone who opens the model can read
// what it is.
TEST(UsdaLayerTest, ThePlaceholderReadsBackAndSaysWhatItIs) {
    std::string text = WriteUsdaLayer(PlaceholderCube(), kPlaceholderRootName, kPlaceholderDocumentation);
    EXPECT_THAT(text, HasSubstr(std::string("doc = \"") + kPlaceholderDocumentation + "\""));
    std::vector<MeshData> meshes = ReadUsdaLayer(text);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0].name, kPlaceholderMeshName);
    ExpectSameMesh(meshes[0], PlaceholderCube()[0]);
}

// Each case breaks one thing in a layer that is otherwise valid, so a refusal can be put down to
// that one change.
TEST(UsdaLayerTest, MalformedLayersAreRefused) {
    std::string good = WriteUsdaLayer(PlaceholderCube(), "root", "doc");
    // Replaces the first match only. If the writer's format changes and `from` is no longer found,
    // replace throws out_of_range, so a case cannot silently test the unchanged text.
    auto replaced = [&](std::string_view from, std::string_view to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The cases in turn: a wrong header, an index beyond the points, a face count that asks for
    // one corner more than there are indices, no points, a coordinate that is not a number, one
    // normal too few, and a text cut off. The cut falls 13 characters after the 17-letter name
    // faceVertexIndices, inside the open array.
    for (const std::string& text :
         {std::string("#usdc binary"), replaced("[0, 3, 2,", "[0, 3, 99,"), replaced("[3, 3,", "[3, 4,"),
          replaced("point3f[] points", "point3f[] positions"),
          replaced("(-0.5, -0.5, -0.5)", "(-0.5, x, -0.5)"),
          replaced("[(0, 0, -1), (0, 0, -1), ", "[(0, 0, -1), "),
          good.substr(0, good.find("faceVertexIndices") + 30)}) {
        EXPECT_THROW(ReadUsdaLayer(text), UsdaFormatError) << text.substr(0, 80);
    }
}

// Normals without interpolation, or with another kind than "uniform", do not make the layer
// invalid: the mesh is read and only its normals are dropped. A wrong number of uniform normals,
// in contrast, is refused above.
TEST(UsdaLayerTest, NormalsOtherThanOnePerFaceAreLeftOut) {
    std::string good = WriteUsdaLayer(PlaceholderCube(), "root", "doc");
    // Must match the writer's output to the last space; the check below reports a difference
    // before replace could throw.
    const std::string uniform = " (\n            interpolation = \"uniform\"\n        )";
    ASSERT_NE(good.find(uniform), std::string::npos);
    for (const std::string& metadata :
         {std::string(), std::string(" (\n interpolation = \"faceVarying\"\n )")}) {
        std::string text = good;
        text.replace(text.find(uniform), uniform.size(), metadata);
        std::vector<MeshData> meshes = ReadUsdaLayer(text);
        ASSERT_EQ(meshes.size(), 1u);
        EXPECT_TRUE(meshes[0].faceNormals.empty()) << metadata;
        EXPECT_EQ(meshes[0].points, PlaceholderCube()[0].points);
    }
}

// A zip entry's data follows a 30-byte header and the file name. The names of 10, 6 and 75
// characters end at 40, 36 and 105, so 24, 28 and 23 bytes of padding are needed to reach 64, 64
// and 128.
TEST(UsdzArchiveTest, TheLayerIsStoredAt64ByteAlignmentAndReadsBack) {
    for (const std::string& name :
         {std::string("model.usda"), std::string("m.usda"), std::string(70, 'n') + ".usda"}) {
        std::string layer = WriteUsdaLayer(PlaceholderCube(), "root", "doc");
        std::string archive = WriteUsdzArchive(name, layer);
        // The layer's first bytes can be searched for directly because the entry is stored without
        // compression.
        size_t at = archive.find("#usda 1.0");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(at % 64, 0u) << name;
        EXPECT_EQ(archive.substr(0, 4), "PK\x03\x04");
        EXPECT_EQ(ReadUsdzTextLayer(archive), layer);
    }
}

TEST(UsdzArchiveTest, DamagedPackagesAreRefused) {
    std::string archive = WriteUsdzArchive("model.usda", WriteUsdaLayer(PlaceholderCube(), "root", "doc"));
    std::string flipped = archive;
    // Changes one bit inside the stored layer. All sizes and offsets still fit, so only the
    // content's checksum gives the damage away.
    flipped[archive.find("#usda 1.0") + 20] ^= 1;
    // A well-formed package whose only layer is not a text layer; it is refused for its kind, not
    // for damage.
    std::string otherLayer = WriteUsdzArchive("model.usdc", "PXR-USDC");
    for (const std::string& damaged :
         {flipped, archive.substr(0, archive.size() / 2), std::string("PK"), otherLayer}) {
        EXPECT_THROW(ReadUsdzTextLayer(damaged), UsdzFormatError);
    }
}

class ModelExportTest : public ::testing::TestWithParam<const char*> {
  protected:
    Lumiq::Testing::TempDirectory temp_;
};

// The USD formats are read back with ModelAsset and must match the cube exactly. The others go
// through assimp, which sees 12 triangles with every coordinate at 0.5 or -0.5.
TEST_P(ModelExportTest, ThePlaceholderExportsAndReadsBackAsTheCube) {
    fs::path file = temp_.Path() / (std::string("cube.") + GetParam());
    PlaceholderAsset().Export(file);
    std::string extension = GetParam();
    if (extension == "usda" || extension == "usdz") {
        ModelAsset loaded = ModelAsset::Load(file);
        ASSERT_EQ(loaded.Meshes().size(), 1u);
        ExpectSameMesh(loaded.Meshes()[0], PlaceholderCube()[0]);
        EXPECT_THAT(FolderNames(temp_.Path()), ElementsAre(file.filename().string()));
        return;
    }
    Assimp::Importer importer;
    // Flags of 0 ask for no post-processing, so the counts are those of the file. The importer
    // owns the scene and must outlive its use.
    const aiScene* scene = importer.ReadFile(file.string(), 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumMeshes, 1u);
    const aiMesh& mesh = *scene->mMeshes[0];
    EXPECT_EQ(mesh.mNumFaces, 12u);
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
        for (float coordinate : {mesh.mVertices[v].x, mesh.mVertices[v].y, mesh.mVertices[v].z}) {
            EXPECT_FLOAT_EQ(std::abs(coordinate), 0.5f);
        }
    }
    // Companion files keep their final names; no temporary name is left behind.
    std::vector<std::string> expected = {file.filename().string()};
    // Only OBJ and glTF text files bring a second file, for materials and for binary data; GLB
    // keeps everything in one.
    if (extension == "obj") {
        expected.push_back("cube.mtl");
    } else if (extension == "gltf") {
        expected.push_back("cube.bin");
    }
    EXPECT_THAT(FolderNames(temp_.Path()), UnorderedElementsAreArray(expected));
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, ModelExportTest,
                         ::testing::Values("usdz", "usda", "obj", "stl", "ply", "glb", "gltf"));

// --- an OBJ and its ".mtl" companion take their places together or not at all ---

struct PlacementCase {
    const char* name;
    // Puts the folder into its starting state before the export runs.
    std::function<void(const fs::path& folder)> arrange;
    // The file operations the export is to use; a case replaces one to make it fail at a chosen
    // moment.
    FileWriteCalls calls;
    std::map<std::string, std::string> after;  // every file in the folder afterwards, with its bytes
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

class CompanionPlacementTest : public ::testing::TestWithParam<PlacementCase> {
  protected:
    Lumiq::Testing::TempDirectory temp_;
};

// The export must throw, and afterwards the folder must hold the same files with the same bytes,
// with no new or temporary file.
TEST_P(CompanionPlacementTest, AFailureLeavesTheFolderAsItWas) {
    GetParam().arrange(temp_.Path());
    EXPECT_THROW(PlaceholderAsset().Export(temp_.Path() / "cube.obj", GetParam().calls),
                 fs::filesystem_error);
    std::map<std::string, std::string> after;
    // Only regular files are recorded, under their relative path such as "cube.obj/keep.txt". An
    // empty folder leaves no entry.
    for (const auto& entry : fs::recursive_directory_iterator(temp_.Path())) {
        if (entry.is_regular_file()) {
            after[fs::relative(entry.path(), temp_.Path()).string()] = Lumiq::Testing::ReadText(entry.path());
        }
    }
    EXPECT_EQ(after, GetParam().after);
}

void PreviousCopies(const fs::path& folder) {
    std::ofstream(folder / "cube.obj") << "previous model";
    std::ofstream(folder / "cube.mtl") << "previous material";
}

// Behaves like a failing rename: -1 with errno set. Every move onto a ".mtl" name is refused, even
// one that would put an earlier file back, while other moves really happen. The OBJ can thus take
// its place before the failure and has to be withdrawn again.
int RefuseMovesToMtl(const char* from, const char* to) {
    if (std::string_view(to).ends_with(".mtl")) {
        errno = EACCES;
        return -1;
    }
    return ::rename(from, to);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CompanionPlacementTest,
    ::testing::Values(PlacementCase{"AFolderAtTheObj",
                                    [](const fs::path& folder) {
                                        fs::create_directory(folder / "cube.obj");
                                        // Shows in the result that the folder in the way kept its
                                        // content, since the folder itself would not be recorded.
                                        std::ofstream(folder / "cube.obj" / "keep.txt") << "kept";
                                        std::ofstream(folder / "cube.mtl") << "previous material";
                                    },
                                    FileWriteCalls{},
                                    {{"cube.obj/keep.txt", "kept"}, {"cube.mtl", "previous material"}}},
                      PlacementCase{"AFolderAtTheMtl",
                                    [](const fs::path& folder) {
                                        std::ofstream(folder / "cube.obj") << "previous model";
                                        // This folder is empty, so it is missing from the expected
                                        // files.
                                        fs::create_directory(folder / "cube.mtl");
                                    },
                                    FileWriteCalls{},
                                    {{"cube.obj", "previous model"}}},
                      PlacementCase{"AMtlMoveRefusedAfterTheObjTookItsPlace",
                                    PreviousCopies,
                                    FileWriteCalls{.rename = RefuseMovesToMtl},
                                    {{"cube.obj", "previous model"}, {"cube.mtl", "previous material"}}},
                      PlacementCase{"AMtlMoveRefusedWithNothingBefore",
                                    [](const fs::path&) {},
                                    FileWriteCalls{.rename = RefuseMovesToMtl},
                                    {}}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

// Load and Export stand in one lambda, so the test holds whichever of the two throws; what counts
// is the error type and that the message names the extension or the file.
TEST(ModelAssetTest, ExportFailuresCarryTheReaderOrExporterDescription) {
    Lumiq::Testing::TempDirectory temp;
    EXPECT_THAT([&] { PlaceholderAsset().Export(temp.Path() / "m.fbx2"); },
                ::testing::ThrowsMessage<ModelExportError>(HasSubstr(".fbx2")));
    EXPECT_THAT([&] { ModelAsset::Load(temp.Path() / "missing.usdz").Export(temp.Path() / "m.obj"); },
                ::testing::ThrowsMessage<ModelExportError>(HasSubstr("missing.usdz")));
    std::ofstream(temp.Path() / "junk.obj") << "this is not a model";
    EXPECT_THROW(ModelAsset::Load(temp.Path() / "junk.obj").Export(temp.Path() / "m.stl"), ModelExportError);
    // A failed export must not leave even an empty output file.
    EXPECT_FALSE(fs::exists(temp.Path() / "m.obj"));
    EXPECT_FALSE(fs::exists(temp.Path() / "m.stl"));
}

TEST(ModelAssetTest, AFolderInPlaceOfTheModelFailsToRead) {
    Lumiq::Testing::TempDirectory temp;
    fs::create_directory(temp.Path() / "m.usda");
    // The expected words are the system's own text for the error, so the cause has to reach the
    // message.
    EXPECT_THAT([&] { ModelAsset::Load(temp.Path() / "m.usda").Export(temp.Path() / "out.obj"); },
                ::testing::ThrowsMessage<ModelExportError>(HasSubstr("Is a directory")));
    EXPECT_FALSE(fs::exists(temp.Path() / "out.obj"));
}

TEST(ModelAssetTest, AnExistingFileIsReplacedWhole) {
    Lumiq::Testing::TempDirectory temp;
    fs::path file = temp.Path() / "m.usda";
    // Starts with a long old file, so that remains of it behind a shorter new layer would show in
    // the comparison of the whole text.
    std::ofstream(file) << std::string(100000, 'x');
    PlaceholderAsset().Export(file);
    EXPECT_EQ(Lumiq::Testing::ReadText(file),
              WriteUsdaLayer(PlaceholderCube(), kPlaceholderRootName, kPlaceholderDocumentation));
}

}  // namespace
}  // namespace Meshfold
