// The built Meshfold program end to end: a folder with two real photos and one file that is not
// a photo, a ".usdz" model with OBJ and STL copies; a paced run cancelled from outside; a refused
// step delay setting. The harness bounds every wait and ends the process by its id.
#include <assimp/scene.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>
#include <assimp/Importer.hpp>

#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "testing/ProcessRunner.hpp"
#include "testing/TempDirectory.hpp"
#include "testing/TextFiles.hpp"

namespace Meshfold {
namespace {

namespace fs = std::filesystem;
using Lumiq::Testing::ProcessRunner;
using ::testing::AnyOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

// Starts the built program as a child process, sends it JSON requests on standard input and checks
// its output lines, error lines, exit status and the files it leaves behind. The base fixture lays
// out the photos, a private temporary folder and an output path under one temporary root, which
// the derived fixtures share. Tests on the fixture's own process must call Start first and then
// take output lines one by one, in order. The later tests hold a local runner instead and wait for
// a line they can recognise. A line that fails to come within the limit ends in a failed check,
// not a hang.
constexpr std::chrono::seconds kLineWait{20};

// A 1x1 red RGB PNG.
constexpr unsigned char kPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                                  0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                                  0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00,
                                  0x0C, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0x00,
                                  0x00, 0x03, 0x01, 0x01, 0x00, 0xC9, 0xFE, 0x92, 0xEF, 0x00, 0x00, 0x00,
                                  0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Encodes a flat grey 16x16 image, so the program gets a JPEG with real image data. The ASSERT
// macros return from the function they stand in, which a constructor does not allow; that is why
// this is a void function. A failure here does not stop the fixture's constructor.
void WriteJpeg(const fs::path& file) {
    std::vector<unsigned char> pixels(16 * 16, 128);
    tjhandle compressor = tjInitCompress();
    ASSERT_NE(compressor, nullptr);
    // With a null buffer and size 0, TurboJPEG allocates the output itself, so it has to be
    // released with tjFree and not with free or delete.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(tjCompress2(compressor, pixels.data(), 16, 16, 16, TJPF_GRAY, &jpeg, &size, TJSAMP_GRAY, 80, 0),
              0);
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // buffer is freed.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg), static_cast<std::streamsize>(size));
    tjFree(jpeg);
    tjDestroy(compressor);
}

class MeshfoldProgramTest : public ::testing::Test {
  protected:
    // In name order the photos are a.jpg (0), b.png (1) and c.jpg (2). The last has a photo's
    // extension but plain text inside, so it can only be rejected by its content, and it gives the
    // sample id 2 expected below.
    MeshfoldProgramTest() {
        fs::create_directories(photos_);
        fs::create_directories(tmp_);
        WriteJpeg(photos_ / "a.jpg");
        // The length is passed explicitly because the PNG holds zero bytes, at which writing it as
        // a C string would stop.
        std::ofstream(photos_ / "b.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(kPng), sizeof kPng);
        std::ofstream(photos_ / "c.jpg") << "this is not a photo";
    }

    // The program with TMPDIR set to `tmpdir` and the step delay variable to `stepDelay`.
    std::unique_ptr<ProcessRunner> Launch(const fs::path& tmpdir, const std::string& stepDelay) {
        // The caller owns the runner. The delay goes in as text, so a test can also pass a value
        // that is not a number.
        return std::make_unique<ProcessRunner>(ProcessRunner::Options{
            .Executable = MESHFOLD_BINARY,
            .Arguments = {},
            .Environment = {{"TMPDIR", tmpdir.string()}, {"MESHFOLD_STANDIN_STEP_MS", stepDelay}},
            .WorkingDirectory = {}});
    }

    // Must run before Next, Running or ErrorLines, which all dereference this pointer.
    void Start(const std::string& stepDelay) { meshfold_ = Launch(tmp_, stepDelay); }

    // The next standard-output line, or nothing once `timeout` has passed or the output has ended.
    std::optional<std::string> NextWithin(std::chrono::nanoseconds timeout) {
        // The predicate accepts any line, so none is skipped and the tests check the exact order
        // of the output.
        return meshfold_->WaitForLine([](const std::string&) { return true; }, timeout);
    }

    // The fallback text turns a timeout into an ordinary mismatch that shows in the failure
    // message; loops compare against it to stop.
    std::string Next() { return NextWithin(kLineWait).value_or("<no line>"); }

    // A zero wait only asks for the state: no exit status yet means the process is still alive.
    bool Running() { return !meshfold_->WaitForExit(std::chrono::milliseconds(0)).has_value(); }

    std::vector<std::string> ErrorLines() const { return meshfold_->Lines(ProcessRunner::Stream::Stderr); }

    // `extra` lands just before the closing brace, so it must be empty or begin with a comma:
    // `,"isCrossPlatform":true` follows `"detail":"medium"`. Paths are inserted without JSON
    // escaping and so must not contain quotes or backslashes. The newline ends the request.
    std::string CreateLine(const std::string& extra) const {
        return R"({"code":"create3DModel","inputFolder":")" + photos_.string() + R"(","outputPath":")" +
               model_.string() + R"(","detail":"medium")" + extra + "}\n";
    }

    // Must stay the first member, since the paths below are built from it in declaration order.
    // The runner comes last and is therefore destroyed first, while the folders still exist.
    Lumiq::Testing::TempDirectory temp_;
    fs::path photos_ = temp_.Path() / "photos";
    fs::path tmp_ = temp_.Path() / "tmp";
    // The fixture does not create "out"; the program has to, unless a test makes it beforehand.
    fs::path model_ = temp_.Path() / "out" / "m.usdz";
    std::unique_ptr<ProcessRunner> meshfold_;
};

TEST_F(MeshfoldProgramTest, BuildsAPlaceholderModelWithObjAndStlCopies) {
    Start("0");
    EXPECT_THAT(Next(),
                MatchesRegex(R"(Meshfold [0-9]{4}\.[0-9]{2}\.[0-9]{2} // .*stand-in.*placeholder.*)"));

    meshfold_->Write(CreateLine(R"(,"isCrossPlatform":true)"));
    EXPECT_EQ(Next(), "Starting new session");
    EXPECT_EQ(Next(), "Going to assemble model from images at " + photos_.string());
    EXPECT_THAT(Next(), StartsWith("Using parameters InputJson(code: \"create3DModel\""));
    // The rejected file is reported twice, as a plain line and then as JSON, and the run goes on
    // with the other two photos.
    EXPECT_EQ(Next(), "INVALID SAMPLE: 2, c.jpg: not a JPEG or PNG image");
    EXPECT_EQ(Next(), R"({"code":"invalidSample","sampleId":"2","reason":"c.jpg: not a JPEG or PNG image"})");
    EXPECT_EQ(Next(), R"({"code":"inputComplete"})");
    EXPECT_THAT(
        Next(),
        MatchesRegex(
            R"(\{"code":"requestProgressInfo","info":"ProgressInfo\(processingStage: stand-in engine.*2 of 3 photos usable.*)"));
    // Ten steps, each exactly once and in order. The last is printed as 1, not 1.0.
    for (const char* value : {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"}) {
        EXPECT_EQ(Next(), std::string(R"({"code":"requestProgress","value":)") + value + "}");
    }
    EXPECT_EQ(Next(), R"({"code":"requestComplete"})");
    // The two copies may be reported in either order, so both lines are read first and then
    // compared as a set.
    std::string first = Next();
    std::string second = Next();
    EXPECT_THAT((std::vector<std::string>{first, second}),
                UnorderedElementsAre("Output OBJ file: file://" + (temp_.Path() / "out" / "m.obj").string(),
                                     "Output STL file: file://" + (temp_.Path() / "out" / "m.stl").string()));
    EXPECT_THAT(Next(), MatchesRegex(R"(\{"code":"timeTaken","value":[0-9.eE+-]+\})"));
    EXPECT_EQ(Next(), R"({"code":"processingComplete"})");
    std::string cleaned = Next();
    fs::path userTemp = tmp_ / ("meshfold-" + std::to_string(::getuid()));
    // Must be an ASSERT: the next line cuts off the 27-character prefix, and substr would throw on
    // a shorter line such as "<no line>".
    ASSERT_THAT(cleaned, StartsWith("Cleaned up temp directory: " + userTemp.string() + "/"));
    EXPECT_FALSE(fs::exists(cleaned.substr(std::string("Cleaned up temp directory: ").size())));
    // The run's own folder is gone but the per-user parent stays; is_empty would throw if the
    // parent were missing.
    EXPECT_TRUE(fs::is_empty(userTemp));

    // A cube has 6 sides of 2 triangles each, hence 12 faces, and with edge 1 around the origin
    // every x is 0.5 or -0.5. The vertex count is not checked, as a format may repeat shared
    // points.
    for (const char* copy : {"m.obj", "m.stl"}) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile((temp_.Path() / "out" / copy).string(), 0);
        ASSERT_NE(scene, nullptr) << copy << ": " << importer.GetErrorString();
        ASSERT_EQ(scene->mNumMeshes, 1u) << copy;
        EXPECT_EQ(scene->mMeshes[0]->mNumFaces, 12u) << copy;
        for (unsigned v = 0; v < scene->mMeshes[0]->mNumVertices; ++v) {
            EXPECT_FLOAT_EQ(std::abs(scene->mMeshes[0]->mVertices[v].x), 0.5f) << copy;
        }
    }
    EXPECT_TRUE(fs::is_regular_file(model_));

    // A second request after the run, then the end of input: the process stays until ended.
    meshfold_->Write("{\"code\":\"nope/\"}\n");
    // The slash of the unknown code comes back escaped as \/ in the JSON reply.
    EXPECT_EQ(Next(),
              R"({"code":"error","errorCode":"unknown-code","errorMessage":"Unknown message code: nope\/"})");
    meshfold_->CloseStdin();
    // After the input has closed, 300 ms must pass without another line; the next check tells a
    // quiet process from an ended one.
    EXPECT_FALSE(NextWithin(std::chrono::milliseconds(300)).has_value());
    EXPECT_TRUE(Running());
    EXPECT_THAT(ErrorLines(), IsEmpty());
}

// At 300 ms a step, the ten steps leave well over two seconds after the first progress line for
// the cancel to arrive.
TEST_F(MeshfoldProgramTest, APacedRunCancelledFromOutsideEndsWithProcessingCancelledAndNoModel) {
    fs::create_directories(model_.parent_path());
    std::ofstream(model_) << "the previous model";
    Start("300");
    EXPECT_THAT(Next(), StartsWith("Meshfold "));
    meshfold_->Write(CreateLine(""));
    std::string line;
    // Skips the lines before the first progress value. rfind from position 0 is a prefix test, and
    // the closing quote and comma in the prefix keep out requestProgressInfo.
    do {
        line = Next();
        ASSERT_NE(line, "<no line>");
    } while (line.rfind(R"({"code":"requestProgress",)", 0) != 0);
    EXPECT_EQ(line, R"({"code":"requestProgress","value":0.1})");

    meshfold_->Write("{\"code\":\"cancel\"}\n");
    // Collects everything from the cancel up to its confirmation, because progress lines already
    // on their way may come in between.
    std::vector<std::string> afterCancel;
    do {
        line = Next();
        ASSERT_NE(line, "<no line>");
        afterCancel.push_back(line);
    } while (line != R"({"code":"processingCancelled"})");
    EXPECT_THAT(afterCancel, Contains("Cancelling running session"));
    // Only further progress may come before the cancel is seen, never the end of the run.
    for (const std::string& seen : afterCancel) {
        // The pattern `"value":1}` matches only the final progress; `"value":0.1}` does not
        // contain it.
        EXPECT_THAT(seen, Not(AnyOf(HasSubstr("requestComplete"), HasSubstr("timeTaken"),
                                    HasSubstr("processingComplete"), HasSubstr(R"("value":1})"))));
    }
    EXPECT_THAT(Next(), StartsWith("Cleaned up temp directory: "));
    // Neither the new model nor the previous one (moved aside when the run started) is left.
    EXPECT_FALSE(fs::exists(model_));
    // The output folder itself must survive, and it may hold no leftover under any other name
    // either.
    EXPECT_TRUE(fs::is_empty(model_.parent_path()));
    EXPECT_THAT(ErrorLines(), IsEmpty());
}

TEST_F(MeshfoldProgramTest, ARefusedStepDelayIsReportedOnStandardErrorAndTheProgramRuns) {
    Start("soon");
    EXPECT_THAT(Next(), StartsWith("Meshfold "));
    // Written before the banner; its reader may still be on the way.
    ASSERT_TRUE(meshfold_->WaitForLine("", kLineWait, ProcessRunner::Stream::Stderr));
    // ElementsAre demands exactly this one line, so any further error output fails the test.
    EXPECT_THAT(
        ErrorLines(),
        ElementsAre("Meshfold: MESHFOLD_STANDIN_STEP_MS=\"soon\" is refused: it must be a whole number of "
                    "milliseconds from 0 to 60000; the stand-in engine waits the default 100 ms per progress "
                    "step"));
    // A cancel with no session running is still answered, and it does not end the program.
    meshfold_->Write("{\"code\":\"cancel\"}\n");
    EXPECT_EQ(Next(), "Cancelling running session");
    EXPECT_TRUE(Running());
}

// --- stop signals, the temporary folder and the leftovers of killed runs ---

class MeshfoldStopTest : public MeshfoldProgramTest {
  protected:
    fs::path UserTemp() const { return tmp_ / ("meshfold-" + std::to_string(::getuid())); }

    // A missing folder counts as empty here, whereas fs::is_empty would throw, so the checks hold
    // whether the program removed the folder or never made it.
    std::set<std::string> Entries(const fs::path& folder) const {
        return fs::exists(folder) ? Lumiq::Testing::FileNames(folder) : std::set<std::string>{};
    }
};

// processingComplete is printed before the temporary folder is cleaned up, so the signal can land
// between the two. Twenty rounds give that timing many chances to occur; all share the same
// temporary folder and output path.
TEST_F(MeshfoldStopTest, SigtermRightAfterProcessingCompleteLeavesNoStagingFolder) {
    for (int run = 0; run < 20; ++run) {
        std::unique_ptr<ProcessRunner> meshfold = Launch(tmp_, "0");
        ASSERT_TRUE(meshfold->WaitForLine("Meshfold ")) << run;
        meshfold->Write(CreateLine(""));
        ASSERT_TRUE(meshfold->WaitForLine(R"({"code":"processingComplete"})", kLineWait)) << run;
        meshfold->SendSignal(SIGTERM);
        // The folder may be inspected only after the process has ended, since cleaning up can go
        // on after the signal is sent.
        std::optional<ProcessRunner::ExitStatus> status = meshfold->WaitForExit(kLineWait);
        ASSERT_TRUE(status.has_value()) << run;
        EXPECT_TRUE(status->KilledBy(SIGTERM)) << run;
        EXPECT_THAT(Entries(UserTemp()), IsEmpty()) << run;
    }
}

// The parameter is the number of the signal to send.
class MeshfoldSignalTest : public MeshfoldStopTest, public ::testing::WithParamInterface<int> {};

TEST_P(MeshfoldSignalTest, ASignalDuringARunCancelsItCleansUpAndEndsTheProcessByThatSignal) {
    std::unique_ptr<ProcessRunner> meshfold = Launch(tmp_, "300");
    ASSERT_TRUE(meshfold->WaitForLine("Meshfold "));
    meshfold->Write(CreateLine(R"(,"isCrossPlatform":true)"));
    // Waiting for the first progress line makes sure that the signal hits a run in the middle and
    // not the start-up.
    ASSERT_TRUE(meshfold->WaitForLine(R"({"code":"requestProgress",)", kLineWait));
    meshfold->SendSignal(GetParam());
    std::optional<ProcessRunner::ExitStatus> status = meshfold->WaitForExit(kLineWait);
    ASSERT_TRUE(status.has_value());
    // The process must end by the signal itself, not with an ordinary exit code, so that its
    // parent can see why it stopped.
    EXPECT_TRUE(status->KilledBy(GetParam()));
    EXPECT_THAT(meshfold->Lines(), Contains(R"({"code":"processingCancelled"})"));
    EXPECT_THAT(meshfold->Lines().back(), StartsWith("Cleaned up temp directory: " + UserTemp().string()));
    EXPECT_THAT(Entries(UserTemp()), IsEmpty());
    // Neither a model, a copy nor a hidden file of the tool is left beside the output.
    EXPECT_THAT(Entries(model_.parent_path()), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(StopSignals, MeshfoldSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Gives the short signal names TERM, INT and HUP as test name
                             // suffixes.
                             return std::string(sigabbrev_np(info.param));
                         });

// Plants five entries in the per-user folder, of which only one may be swept: a real folder whose
// name has the full staging form and starts with the id of an ended process.
TEST_F(MeshfoldStopTest, StagingFoldersOfEndedProcessesAreSweptAtStart) {
    pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    // The child leaves by _exit, so it runs none of the test program's exit handlers and flushes
    // no copied output buffers.
    if (ended == 0) {
        ::_exit(0);
    }
    // Until it is waited for, an ended child still occupies its process id; after this call the id
    // no longer names a process.
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    // Builds an owner id followed by a UUID-shaped part: staging(4242, '1') gives
    // "4242-11111111-AAAA-BBBB-CCCC-DDDDDDDDDDDD".
    auto staging = [](pid_t pid, char digit) {
        return std::to_string(pid) + "-" + std::string(8, digit) + "-AAAA-BBBB-CCCC-DDDDDDDDDDDD";
    };
    fs::create_directories(UserTemp());
    fs::permissions(UserTemp(), fs::perms::owner_all);
    fs::path decoy = temp_.Path() / "decoy";
    fs::create_directories(decoy);
    std::ofstream(decoy / "keep.txt") << "kept";
    fs::create_directory(UserTemp() / staging(ended, '1'));
    // The folder to be swept holds a link to a real photo: the link must go, but the photo must
    // stay.
    fs::create_symlink(photos_ / "a.jpg", UserTemp() / staging(ended, '1') / "a.jpg");
    fs::create_directory(UserTemp() / staging(::getpid(), '2'));                // a live process's
    fs::create_directory_symlink(decoy, UserTemp() / staging(ended, '3'));      // not a folder of ours
    fs::create_directory(UserTemp() / "11111111-AAAA-BBBB-CCCC-DDDDDDDDDDDD");  // no owner named
    fs::create_directory(UserTemp() / (std::to_string(ended) + "-notes"));

    std::unique_ptr<ProcessRunner> meshfold = Launch(tmp_, "0");
    ASSERT_TRUE(meshfold->WaitForLine("Meshfold "));
    meshfold->WriteLine(R"({"code":"nope"})");  // answered once the start-up, sweep included, is done
    ASSERT_TRUE(meshfold->WaitForLine("unknown-code"));

    // The link named like an ended process's folder stays too, and its target keeps its content,
    // so the name alone does not decide.
    EXPECT_THAT(Entries(UserTemp()), UnorderedElementsAre(staging(::getpid(), '2'), staging(ended, '3'),
                                                          "11111111-AAAA-BBBB-CCCC-DDDDDDDDDDDD",
                                                          std::to_string(ended) + "-notes"));
    EXPECT_TRUE(fs::is_regular_file(photos_ / "a.jpg"));
    EXPECT_EQ(Lumiq::Testing::ReadText(decoy / "keep.txt"), "kept");
}

struct TmpdirCase {
    const char* name;
    bool asFile;  // else missing
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const TmpdirCase& c, std::ostream* os) {
    *os << c.name;
}

class MeshfoldTmpdirTest : public MeshfoldStopTest, public ::testing::WithParamInterface<TmpdirCase> {};

// The process must start in spite of the bad folder and fail only the request. Its environment
// never changes, so the second request can succeed only if the folder is looked at afresh.
TEST_P(MeshfoldTmpdirTest, AnUnusableTmpdirFailsEachStartAndIsLookedUpAgainForTheNext) {
    fs::path tmpdir = temp_.Path() / "gone";
    if (GetParam().asFile) {
        std::ofstream(tmpdir) << "not a folder";
    }
    std::unique_ptr<ProcessRunner> meshfold = Launch(tmpdir, "0");
    ASSERT_TRUE(meshfold->WaitForLine("Meshfold "));
    meshfold->Write(CreateLine(""));
    std::optional<std::string> reply = meshfold->WaitForLine("\"code\":\"error\"", kLineWait);
    ASSERT_TRUE(reply.has_value());
    EXPECT_THAT(
        *reply,
        StartsWith(
            R"({"code":"error","errorCode":"parse-input","errorMessage":"Failed to parse input with error: )"));

    // remove returns false for a missing path instead of throwing, so the same two lines repair
    // both cases.
    fs::remove(tmpdir);
    fs::create_directory(tmpdir);
    meshfold->Write(CreateLine(""));
    EXPECT_TRUE(meshfold->WaitForLine(R"({"code":"processingComplete"})", kLineWait));
}

INSTANTIATE_TEST_SUITE_P(Unusable, MeshfoldTmpdirTest,
                         ::testing::Values(TmpdirCase{"Missing", false}, TmpdirCase{"AFile", true}),
                         [](const ::testing::TestParamInfo<TmpdirCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace Meshfold
