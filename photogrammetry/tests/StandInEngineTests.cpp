// The stand-in engine of the binary: photo checks, the outputs of a run, the placeholder model,
// the step delay and its setting, cancel, and what it refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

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

constexpr std::chrono::milliseconds kNoDelay{0};

// Reads the stream up to and with the first output of `kind` (or the whole stream when `kind` is
// absent); fails the test when that takes more than a few seconds.
std::vector<PhotogrammetryOutput> ReadAll(PhotogrammetrySession& session,
                                          std::optional<OutputKind> kind = std::nullopt) {
    std::vector<PhotogrammetryOutput> outputs;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    PhotogrammetryOutput output;
    while (true) {
        PhotogrammetrySession::Next next = session.nextOutput(output, deadline);
        if (next == PhotogrammetrySession::Next::Output) {
            outputs.push_back(output);
            if (kind && output.kind == *kind) {
                return outputs;
            }
            continue;
        }
        EXPECT_FALSE(kind) << "the stream ended before the awaited output";
        EXPECT_EQ(next, PhotogrammetrySession::Next::Ended);
        EXPECT_EQ(session.nextOutput(output, deadline), PhotogrammetrySession::Next::Ended);
        return outputs;
    }
}

std::vector<OutputKind> Kinds(const std::vector<PhotogrammetryOutput>& outputs) {
    std::vector<OutputKind> kinds;
    kinds.reserve(outputs.size());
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
    StandInEngine engine_{kNoDelay};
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

TEST_F(StandInEngineTest, EachProgressStepWaitsTheStepDelay) {
    Stage("a.jpg", std::string_view(kJpegHead, sizeof kJpegHead - 1));
    constexpr std::chrono::milliseconds kStep{15};
    StandInEngine paced(kStep);
    auto session = paced.create(staging_, {});
    auto start = std::chrono::steady_clock::now();
    session->process({ModelFileRequest{.url = model_, .detail = ModelDetail::Full}});
    std::vector<PhotogrammetryOutput> outputs = ReadAll(*session, OutputKind::RequestComplete);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 10 * kStep);
    EXPECT_EQ(std::count_if(outputs.begin(), outputs.end(),
                            [](const auto& output) { return output.kind == OutputKind::RequestProgress; }),
              10);
    EXPECT_TRUE(fs::is_regular_file(model_));
}

TEST_F(StandInEngineTest, ACancelDuringAStepDelayEndsTheRunAtOnceWithoutAModel) {
    Stage("a.jpg", std::string_view(kJpegHead, sizeof kJpegHead - 1));
    StandInEngine paced(StandInEngine::kMaxStepDelay);
    auto session = paced.create(staging_, {});
    session->process({ModelFileRequest{.url = model_, .detail = ModelDetail::Full}});
    ReadAll(*session, OutputKind::RequestProgressInfo);  // the first step delay has begun
    session->cancel();
    // A wait of the whole delay would pass the read's deadline.
    EXPECT_EQ(Kinds(ReadAll(*session)), std::vector<OutputKind>{OutputKind::ProcessingCancelled});
    EXPECT_FALSE(fs::exists(model_));
}

struct StepDelayCase {
    std::string name;
    std::optional<std::string> value;  // absent: the variable is not set
    std::chrono::milliseconds delay;
    bool refused;
};

void PrintTo(const StepDelayCase& c, std::ostream* os) {
    *os << c.name;
}

class StepDelaySettingTest : public ::testing::TestWithParam<StepDelayCase> {};

TEST_P(StepDelaySettingTest, TakesWholeMillisecondsInRangeAndRefusesTheRestForTheDefault) {
    const StepDelayCase& c = GetParam();
    StandInEngine::StepDelaySetting setting =
        StandInEngine::StepDelayFrom(c.value ? c.value->c_str() : nullptr);
    EXPECT_EQ(setting.delay, c.delay);
    if (!c.refused) {
        EXPECT_EQ(setting.refusal, "");
        return;
    }
    EXPECT_EQ(setting.refusal,
              "Meshfold: MESHFOLD_STANDIN_STEP_MS=\"" + *c.value +
                  "\" is refused: it must be a whole number of milliseconds from 0 to 60000; "
                  "the stand-in engine waits the default 100 ms per progress step");
}

INSTANTIATE_TEST_SUITE_P(
    Values, StepDelaySettingTest,
    ::testing::Values(StepDelayCase{"NotSet", std::nullopt, StandInEngine::kDefaultStepDelay, false},
                      StepDelayCase{"Zero", "0", std::chrono::milliseconds(0), false},
                      StepDelayCase{"Some", "250", std::chrono::milliseconds(250), false},
                      StepDelayCase{"TheLargest", "60000", std::chrono::milliseconds(60000), false},
                      StepDelayCase{"Empty", "", StandInEngine::kDefaultStepDelay, true},
                      StepDelayCase{"TooLarge", "60001", StandInEngine::kDefaultStepDelay, true},
                      StepDelayCase{"BeyondAnyInteger", "184467440737095516160",
                                    StandInEngine::kDefaultStepDelay, true},
                      StepDelayCase{"Negative", "-5", StandInEngine::kDefaultStepDelay, true},
                      StepDelayCase{"Signed", "+5", StandInEngine::kDefaultStepDelay, true},
                      StepDelayCase{"WithUnit", "20ms", StandInEngine::kDefaultStepDelay, true},
                      StepDelayCase{"LeadingBlank", " 20", StandInEngine::kDefaultStepDelay, true},
                      StepDelayCase{"Fraction", "2.5", StandInEngine::kDefaultStepDelay, true},
                      StepDelayCase{"Word", "fast", StandInEngine::kDefaultStepDelay, true}),
    [](const ::testing::TestParamInfo<StepDelayCase>& info) { return info.param.name; });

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
