// The built Meshfold program end to end: a folder with two real photos and one file that is not
// a photo, a ".usdz" model with OBJ and STL copies. The harness bounds every wait and ends the
// process by its id.
#include <assimp/scene.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <unistd.h>
#include <assimp/Importer.hpp>

#include <fstream>
#include <thread>

#include "photogrammetry/tests/support/ChildProcess.hpp"
#include "testing/TempDirectory.hpp"

namespace Meshfold {
namespace {

namespace fs = std::filesystem;
using ::testing::MatchesRegex;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

constexpr std::chrono::seconds kLineWait{20};

// A 1x1 red RGB PNG.
constexpr unsigned char kPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                                  0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                                  0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00,
                                  0x0C, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0x00,
                                  0x00, 0x03, 0x01, 0x01, 0x00, 0xC9, 0xFE, 0x92, 0xEF, 0x00, 0x00, 0x00,
                                  0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

void WriteJpeg(const fs::path& file) {
    std::vector<unsigned char> pixels(16 * 16, 128);
    tjhandle compressor = tjInitCompress();
    ASSERT_NE(compressor, nullptr);
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(tjCompress2(compressor, pixels.data(), 16, 16, 16, TJPF_GRAY, &jpeg, &size, TJSAMP_GRAY, 80, 0),
              0);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg), static_cast<std::streamsize>(size));
    tjFree(jpeg);
    tjDestroy(compressor);
}

TEST(MeshfoldProgramTest, BuildsAPlaceholderModelWithObjAndStlCopies) {
    Lumiq::Testing::TempDirectory temp;
    fs::path photos = temp.Path() / "photos";
    fs::path tmp = temp.Path() / "tmp";
    fs::path model = temp.Path() / "out" / "m.usdz";
    fs::create_directories(photos);
    fs::create_directories(tmp);
    WriteJpeg(photos / "a.jpg");
    std::ofstream(photos / "b.png", std::ios::binary).write(reinterpret_cast<const char*>(kPng), sizeof kPng);
    std::ofstream(photos / "c.jpg") << "this is not a photo";

    Testing::ChildProcess meshfold(MESHFOLD_BINARY, {"TMPDIR=" + tmp.string()});
    auto next = [&] {
        std::optional<std::string> line = meshfold.ReadLine(kLineWait);
        return line.value_or("<no line>");
    };
    EXPECT_THAT(next(),
                MatchesRegex(R"(Meshfold [0-9]{4}\.[0-9]{2}\.[0-9]{2} // .*stand-in.*placeholder.*)"));

    meshfold.WriteInput(R"({"code":"create3DModel","inputFolder":")" + photos.string() +
                        R"(","outputPath":")" + model.string() +
                        R"(","detail":"medium","isCrossPlatform":true})" + "\n");
    EXPECT_EQ(next(), "Starting new session");
    EXPECT_EQ(next(), "Going to assemble model from images at " + photos.string());
    EXPECT_THAT(next(), StartsWith("Using parameters InputJson(code: \"create3DModel\""));
    EXPECT_EQ(next(), "INVALID SAMPLE: 2, c.jpg: not a JPEG or PNG image");
    EXPECT_EQ(next(), R"({"code":"invalidSample","sampleId":"2","reason":"c.jpg: not a JPEG or PNG image"})");
    EXPECT_EQ(next(), R"({"code":"inputComplete"})");
    EXPECT_THAT(
        next(),
        MatchesRegex(
            R"(\{"code":"requestProgressInfo","info":"ProgressInfo\(processingStage: stand-in engine.*2 of 3 photos usable.*)"));
    for (const char* value : {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"}) {
        EXPECT_EQ(next(), std::string(R"({"code":"requestProgress","value":)") + value + "}");
    }
    EXPECT_EQ(next(), R"({"code":"requestComplete"})");
    std::string first = next();
    std::string second = next();
    EXPECT_THAT((std::vector<std::string>{first, second}),
                UnorderedElementsAre("Output OBJ file: file://" + (temp.Path() / "out" / "m.obj").string(),
                                     "Output STL file: file://" + (temp.Path() / "out" / "m.stl").string()));
    EXPECT_THAT(next(), MatchesRegex(R"(\{"code":"timeTaken","value":[0-9.eE+-]+\})"));
    EXPECT_EQ(next(), R"({"code":"processingComplete"})");
    std::string cleaned = next();
    fs::path userTemp = tmp / ("meshfold-" + std::to_string(::getuid()));
    ASSERT_THAT(cleaned, StartsWith("Cleaned up temp directory: " + userTemp.string() + "/"));
    EXPECT_FALSE(fs::exists(cleaned.substr(std::string("Cleaned up temp directory: ").size())));
    EXPECT_TRUE(fs::is_empty(userTemp));

    for (const char* copy : {"m.obj", "m.stl"}) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile((temp.Path() / "out" / copy).string(), 0);
        ASSERT_NE(scene, nullptr) << copy << ": " << importer.GetErrorString();
        ASSERT_EQ(scene->mNumMeshes, 1u) << copy;
        EXPECT_EQ(scene->mMeshes[0]->mNumFaces, 12u) << copy;
        for (unsigned v = 0; v < scene->mMeshes[0]->mNumVertices; ++v) {
            EXPECT_FLOAT_EQ(std::abs(scene->mMeshes[0]->mVertices[v].x), 0.5f) << copy;
        }
    }
    EXPECT_TRUE(fs::is_regular_file(model));

    // A second request after the run, then the end of input: the process stays until ended.
    meshfold.WriteInput("{\"code\":\"nope/\"}\n");
    EXPECT_EQ(next(),
              R"({"code":"error","errorCode":"unknown-code","errorMessage":"Unknown message code: nope\/"})");
    meshfold.CloseInput();
    EXPECT_FALSE(meshfold.ReadLine(std::chrono::milliseconds(300)).has_value());
    EXPECT_TRUE(meshfold.Running());
    EXPECT_EQ(meshfold.ReadError(std::chrono::milliseconds(0)), "");
}

}  // namespace
}  // namespace Meshfold
