// The stand-in engine of the binary: photo checks, the outputs of a run, the placeholder model,
// cancel, and what it refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "photogrammetry/ModelAsset.hpp"
#include "photogrammetry/PlaceholderModel.hpp"
#include "photogrammetry/StandInEngine.hpp"
#include "testing/TempDirectory.hpp"

namespace Meshfold {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr char kJpegHead[] = "\xFF\xD8\xFF\xE0\x00\x10JFIF";
constexpr char kPngHead[] = "\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR";

// Reads the whole stream; fails the test when it does not end within a few seconds.
std::vector<PhotogrammetryOutput> ReadAll(PhotogrammetrySession& session) {
    std::vector<PhotogrammetryOutput> outputs;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    PhotogrammetryOutput output;
    while (true) {
        PhotogrammetrySession::Next next = session.nextOutput(output, deadline);
        if (next == PhotogrammetrySession::Next::Output) {
            outputs.push_back(output);
            continue;
        }
        EXPECT_EQ(next, PhotogrammetrySession::Next::Ended);
        EXPECT_EQ(session.nextOutput(output, deadline), PhotogrammetrySession::Next::Ended);
        return outputs;
    }
}

std::vector<OutputKind> Kinds(const std::vector<PhotogrammetryOutput>& outputs) {
    std::vector<OutputKind> kinds;
    for (const auto& output : outputs) {
        kinds.push_back(output.kind);
    }
    return kinds;
}

class StandInEngineTest : public ::testing::Test {
  protected:
    StandInEngineTest() {
        fs::create_directories(photos_);
        fs::create_directories(staging_);
    }

    void Stage(const std::string& name, std::string_view bytes) {
        std::ofstream(photos_ / name, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        fs::create_symlink(photos_ / name, staging_ / name);
    }

    Lumiq::Testing::TempDirectory temp_;
    fs::path photos_ = temp_.Path() / "photos";
    fs::path staging_ = temp_.Path() / "staging";
    fs::path model_ = temp_.Path() / "m.usdz";
    StandInEngine engine_;
};

TEST_F(StandInEngineTest, ARunChecksThePhotosReportsProgressAndWritesThePlaceholder) {
    Stage("a.jpg", std::string_view(kJpegHead, sizeof kJpegHead - 1));
    Stage("b.png", std::string_view(kPngHead, sizeof kPngHead - 1));
    Stage("c.jpg", "plain text");
    fs::create_symlink(photos_ / "gone.jpg", staging_ / "d.jpg");
    fs::create_directory(photos_ / "folder.png");
    fs::create_symlink(photos_ / "folder.png", staging_ / "e.png");

    auto session = engine_.create(staging_, Configuration{.isObjectMaskingEnabled = false,
                                                          .featureSensitivity = FeatureSensitivity::High,
                                                          .sampleOrdering = SampleOrdering::Sequential});
    session->process({ModelFileRequest{.url = model_, .detail = ModelDetail::Medium}});
    std::vector<PhotogrammetryOutput> outputs = ReadAll(*session);

    std::vector<OutputKind> expected = {OutputKind::InvalidSample, OutputKind::InvalidSample,
                                        OutputKind::InvalidSample, OutputKind::InputComplete,
                                        OutputKind::RequestProgressInfo};
    expected.insert(expected.end(), 10, OutputKind::RequestProgress);
    expected.push_back(OutputKind::RequestComplete);
    expected.push_back(OutputKind::ProcessingComplete);
    ASSERT_EQ(Kinds(outputs), expected);
    EXPECT_EQ(outputs[0].sampleId, 2);
    EXPECT_THAT(outputs[0].reason, HasSubstr("not a JPEG or PNG image"));
    EXPECT_EQ(outputs[1].sampleId, 3);
    EXPECT_THAT(outputs[1].reason, HasSubstr("cannot reach the photo"));
    EXPECT_EQ(outputs[2].sampleId, 4);
    EXPECT_THAT(outputs[2].reason, HasSubstr("not a regular file"));
    std::string info = outputs[4].progressInfo.Describe();
    EXPECT_THAT(info, HasSubstr("stand-in"));
    EXPECT_THAT(info, HasSubstr("2 of 5 photos usable"));
    EXPECT_THAT(
        info,
        HasSubstr("isObjectMaskingEnabled: false, featureSensitivity: high, sampleOrdering: sequential"));
    EXPECT_THAT(info, HasSubstr("detail medium"));
    for (int step = 1; step <= 10; ++step) {
        EXPECT_DOUBLE_EQ(outputs[4 + static_cast<size_t>(step)].fractionComplete, step / 10.0);
    }
    ModelAsset written = ModelAsset::Load(model_);
    ASSERT_EQ(written.Meshes().size(), 1u);
    EXPECT_EQ(written.Meshes()[0].points, PlaceholderCube()[0].points);
}

TEST_F(StandInEngineTest, WithoutAUsablePhotoTheRequestFailsAndNoModelIsWritten) {
    Stage("a.jpg", "text");
    auto session = engine_.create(staging_, {});
    session->process({ModelFileRequest{.url = model_, .detail = ModelDetail::Full}});
    std::vector<PhotogrammetryOutput> outputs = ReadAll(*session);
    ASSERT_GE(outputs.size(), 2u);
    EXPECT_EQ(outputs[outputs.size() - 2].kind, OutputKind::RequestError);
    EXPECT_THAT(outputs[outputs.size() - 2].error, HasSubstr("No usable photo"));
    EXPECT_EQ(outputs.back().kind, OutputKind::ProcessingComplete);
    EXPECT_FALSE(fs::exists(model_));
}

TEST_F(StandInEngineTest, ACancelGivesProcessingCancelledAndEndsTheStream) {
    Stage("a.jpg", std::string_view(kJpegHead, sizeof kJpegHead - 1));
    auto session = engine_.create(staging_, {});
    session->cancel();
    session->process({ModelFileRequest{.url = model_, .detail = ModelDetail::Full}});
    std::vector<PhotogrammetryOutput> outputs = ReadAll(*session);
    EXPECT_EQ(Kinds(outputs), std::vector<OutputKind>{OutputKind::ProcessingCancelled});
    EXPECT_FALSE(fs::exists(model_));
}

TEST_F(StandInEngineTest, UnknownFormatsAndMissingFoldersAreRefused) {
    auto session = engine_.create(staging_, {});
    EXPECT_THROW(
        session->process({ModelFileRequest{.url = temp_.Path() / "m.fbx", .detail = ModelDetail::Full}}),
        PhotogrammetryError);
    EXPECT_THROW(session->process({}), PhotogrammetryError);
    EXPECT_THROW(engine_.create(temp_.Path() / "missing", {}), PhotogrammetryError);
}

}  // namespace
}  // namespace Meshfold
