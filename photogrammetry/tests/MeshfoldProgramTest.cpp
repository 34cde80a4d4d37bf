// The built Meshfold program end to end: a folder with two real photos and one file that is not
// a photo, a ".usdz" model with OBJ and STL copies; a paced run cancelled from outside; a refused
// step delay setting. The harness bounds every wait and ends the process by its id.
#include <assimp/scene.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <unistd.h>
#include <assimp/Importer.hpp>

#include <fstream>
#include <optional>
#include <thread>

#include "photogrammetry/tests/support/ChildProcess.hpp"
#include "testing/TempDirectory.hpp"

namespace Meshfold {
namespace {

namespace fs = std::filesystem;
using ::testing::AnyOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

// Runs the built program as a child process and talks to it only through its standard input,
// output and error. Start must come first in a test, since there is no process to read from before
// it. Each call of Next takes one line off the output, so the expectations follow the exact order
// in which the program writes, beginning with the banner. The step delay decides how a run goes: 0
// lets it finish at once, while 300 leaves time to cancel it. This constant bounds the wait for a
// single line.
constexpr std::chrono::seconds kLineWait{20};

// A 1x1 red RGB PNG.
constexpr unsigned char kPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                                  0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                                  0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00,
                                  0x0C, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0x00,
                                  0x00, 0x03, 0x01, 0x01, 0x00, 0xC9, 0xFE, 0x92, 0xEF, 0x00, 0x00, 0x00,
                                  0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// The ASSERT macros return only from this function, so it has to return void, and the caller
// carries on after a failure.
void WriteJpeg(const fs::path& file) {
    // An even grey image of 16 by 16 pixels with one byte each, 256 bytes in total.
    std::vector<unsigned char> pixels(16 * 16, 128);
    tjhandle compressor = tjInitCompress();
    ASSERT_NE(compressor, nullptr);
    // A null buffer with size 0 makes the library allocate the output itself. That is why it is
    // released with tjFree below.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(tjCompress2(compressor, pixels.data(), 16, 16, 16, TJPF_GRAY, &jpeg, &size, TJSAMP_GRAY, 80, 0),
              0);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg), static_cast<std::streamsize>(size));
    tjFree(jpeg);
    tjDestroy(compressor);
}

// The process is declared last and so is destroyed first, before the temporary folder it works in
// is removed.
class MeshfoldProgramTest : public ::testing::Test {
  protected:
    MeshfoldProgramTest() {
        fs::create_directories(photos_);
        fs::create_directories(tmp_);
        WriteJpeg(photos_ / "a.jpg");
        std::ofstream(photos_ / "b.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(kPng), sizeof kPng);
        // The name ends in .jpg but the content is plain text, so the program can refuse it only
        // by looking at the bytes. It is the third file by name, which gives it sample id 2 when
        // counted from 0.
        std::ofstream(photos_ / "c.jpg") << "this is not a photo";
    }

    // Starts the program with the step delay variable set to `stepDelay`.
    void Start(const std::string& stepDelay) {
        // TMPDIR keeps the program's staging folders inside the test's own folder, where the test
        // can look at them.
        meshfold_.emplace(MESHFOLD_BINARY, std::vector<std::string>{"TMPDIR=" + tmp_.string(),
                                                                    "MESHFOLD_STANDIN_STEP_MS=" + stepDelay});
    }

    // A timeout becomes a text that no program line matches, so the comparison fails with a
    // readable message instead of an exception.
    std::string Next() { return meshfold_->ReadLine(kLineWait).value_or("<no line>"); }

    // Unlike a line passed straight to the loop, this one goes through a pipe and needs its own
    // newline. `extra` starts with a comma or is empty.
    std::string CreateLine(const std::string& extra) const {
        return R"({"code":"create3DModel","inputFolder":")" + photos_.string() + R"(","outputPath":")" +
               model_.string() + R"(","detail":"medium")" + extra + "}\n";
    }

    Lumiq::Testing::TempDirectory temp_;
    fs::path photos_ = temp_.Path() / "photos";
    fs::path tmp_ = temp_.Path() / "tmp";
    fs::path model_ = temp_.Path() / "out" / "m.usdz";
    std::optional<Testing::ChildProcess> meshfold_;
};

TEST_F(MeshfoldProgramTest, BuildsAPlaceholderModelWithObjAndStlCopies) {
    Start("0");
    EXPECT_THAT(Next(),
                MatchesRegex(R"(Meshfold [0-9]{4}\.[0-9]{2}\.[0-9]{2} // .*stand-in.*placeholder.*)"));

    meshfold_->WriteInput(CreateLine(R"(,"isCrossPlatform":true)"));
    EXPECT_EQ(Next(), "Starting new session");
    EXPECT_EQ(Next(), "Going to assemble model from images at " + photos_.string());
    EXPECT_THAT(Next(), StartsWith("Using parameters InputJson(code: \"create3DModel\""));
    EXPECT_EQ(Next(), "INVALID SAMPLE: 2, c.jpg: not a JPEG or PNG image");
    EXPECT_EQ(Next(), R"({"code":"invalidSample","sampleId":"2","reason":"c.jpg: not a JPEG or PNG image"})");
    EXPECT_EQ(Next(), R"({"code":"inputComplete"})");
    EXPECT_THAT(
        Next(),
        MatchesRegex(
            R"(\{"code":"requestProgressInfo","info":"ProgressInfo\(processingStage: stand-in engine.*2 of 3 photos usable.*)"));
    // Ten steps of one tenth each. The last value is written as 1, without a decimal part.
    for (const char* value : {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"}) {
        EXPECT_EQ(Next(), std::string(R"({"code":"requestProgress","value":)") + value + "}");
    }
    EXPECT_EQ(Next(), R"({"code":"requestComplete"})");
    std::string first = Next();
    std::string second = Next();
    // The two copies may be finished in either order, so both lines are read before they are
    // compared as a set.
    EXPECT_THAT((std::vector<std::string>{first, second}),
                UnorderedElementsAre("Output OBJ file: file://" + (temp_.Path() / "out" / "m.obj").string(),
                                     "Output STL file: file://" + (temp_.Path() / "out" / "m.stl").string()));
    EXPECT_THAT(Next(), MatchesRegex(R"(\{"code":"timeTaken","value":[0-9.eE+-]+\})"));
    EXPECT_EQ(Next(), R"({"code":"processingComplete"})");
    std::string cleaned = Next();
    fs::path userTemp = tmp_ / ("meshfold-" + std::to_string(::getuid()));
    // Must stop the test on failure, because the next check cuts this prefix off to get the
    // folder's path.
    ASSERT_THAT(cleaned, StartsWith("Cleaned up temp directory: " + userTemp.string() + "/"));
    EXPECT_FALSE(fs::exists(cleaned.substr(std::string("Cleaned up temp directory: ").size())));
    // The staging folder is gone, but the user's folder above it stays.
    EXPECT_TRUE(fs::is_empty(userTemp));

    for (const char* copy : {"m.obj", "m.stl"}) {
        // The importer owns the scene it returns, so it has to live as long as the scene is used.
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile((temp_.Path() / "out" / copy).string(), 0);
        ASSERT_NE(scene, nullptr) << copy << ": " << importer.GetErrorString();
        ASSERT_EQ(scene->mNumMeshes, 1u) << copy;
        // Twelve triangles are two for each of the six sides of a box. Every x being 0.5 or -0.5
        // gives it a width of 1.
        EXPECT_EQ(scene->mMeshes[0]->mNumFaces, 12u) << copy;
        for (unsigned v = 0; v < scene->mMeshes[0]->mNumVertices; ++v) {
            EXPECT_FLOAT_EQ(std::abs(scene->mMeshes[0]->mVertices[v].x), 0.5f) << copy;
        }
    }
    EXPECT_TRUE(fs::is_regular_file(model_));

    // A second request after the run, then the end of input: the process stays until ended.
    meshfold_->WriteInput("{\"code\":\"nope/\"}\n");
    EXPECT_EQ(Next(),
              R"({"code":"error","errorCode":"unknown-code","errorMessage":"Unknown message code: nope\/"})");
    meshfold_->CloseInput();
    // After the end of input the program neither writes another line within 300 ms nor exits,
    // which the next check confirms.
    EXPECT_FALSE(meshfold_->ReadLine(std::chrono::milliseconds(300)).has_value());
    EXPECT_TRUE(meshfold_->Running());
    EXPECT_EQ(meshfold_->ReadError(std::chrono::milliseconds(0)), "");
}

TEST_F(MeshfoldProgramTest, APacedRunCancelledFromOutsideEndsWithProcessingCancelledAndNoModel) {
    fs::create_directories(model_.parent_path());
    std::ofstream(model_) << "the previous model";
    // At 300 ms per step the ten steps take about three seconds, enough for the cancel to arrive
    // after the first one.
    Start("300");
    EXPECT_THAT(Next(), StartsWith("Meshfold "));
    meshfold_->WriteInput(CreateLine(""));
    std::string line;
    do {
        line = Next();
        // Ends the loop when the output dries up; otherwise it would keep waiting for a progress
        // line that never comes.
        ASSERT_NE(line, "<no line>");
    } while (line.rfind(R"({"code":"requestProgress",)", 0) != 0);
    EXPECT_EQ(line, R"({"code":"requestProgress","value":0.1})");

    meshfold_->WriteInput("{\"code\":\"cancel\"}\n");
    std::vector<std::string> afterCancel;
    do {
        line = Next();
        ASSERT_NE(line, "<no line>");
        afterCancel.push_back(line);
    } while (line != R"({"code":"processingCancelled"})");
    EXPECT_THAT(afterCancel, Contains("Cancelling running session"));
    // Only further progress may come before the cancel is seen, never the end of the run.
    for (const std::string& seen : afterCancel) {
        // The text "value":1} matches only the final progress value. A line with 0.1 does not
        // contain it, because the 1 there does not follow the colon directly.
        EXPECT_THAT(seen, Not(AnyOf(HasSubstr("requestComplete"), HasSubstr("timeTaken"),
                                    HasSubstr("processingComplete"), HasSubstr(R"("value":1})"))));
    }
    EXPECT_THAT(Next(), StartsWith("Cleaned up temp directory: "));
    // Neither the new model nor the previous one (moved aside when the run started) is left.
    EXPECT_FALSE(fs::exists(model_));
    EXPECT_TRUE(fs::is_empty(model_.parent_path()));
    EXPECT_EQ(meshfold_->ReadError(std::chrono::milliseconds(0)), "");
}

TEST_F(MeshfoldProgramTest, ARefusedStepDelayIsReportedOnStandardErrorAndTheProgramRuns) {
    // Any text that is not a whole number will do. The program reports it and goes on with its
    // default delay instead of ending.
    Start("soon");
    EXPECT_THAT(Next(), StartsWith("Meshfold "));
    // Read without waiting, so the message has to be out by the time the banner line has been
    // received.
    EXPECT_EQ(
        meshfold_->ReadError(std::chrono::milliseconds(0)),
        "Meshfold: MESHFOLD_STANDIN_STEP_MS=\"soon\" is refused: it must be a whole number of "
        "milliseconds from 0 to 60000; the stand-in engine waits the default 100 ms per progress step\n");
    meshfold_->WriteInput("{\"code\":\"cancel\"}\n");
    // The answer shows that the command loop is working after the refused setting, beyond the
    // process merely being alive.
    EXPECT_EQ(Next(), "Cancelling running session");
    EXPECT_TRUE(meshfold_->Running());
}

}  // namespace
}  // namespace Meshfold
