// The processing task: every engine output kind and what it writes, failures that end a run,
// the export step and its failures.
#include <assimp/scene.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <assimp/Importer.hpp>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <limits>
#include <regex>

#include "photogrammetry/PhotogrammetryManager.hpp"
#include "photogrammetry/PlaceholderModel.hpp"
#include "photogrammetry/tests/support/CapturingLineWriter.hpp"
#include "photogrammetry/tests/support/ScriptedEngine.hpp"
#include "testing/TempDirectory.hpp"
#include "testing/TextFiles.hpp"

namespace Meshfold {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// The measured time differs from run to run, so only its shape is checked, exponent form included.
// The braces are escaped because a bare brace means repetition in a regular expression.
constexpr const char* kTimeTaken = R"(\{"code":"timeTaken","value":[0-9.eE+-]+\})";

// Calls that go through `calls` at the time of each call, so that a test can change them after the
// manager has taken its copy.
FileWriteCalls ForwardingTo(FileWriteCalls& calls) {
    // Each lambda holds a reference, not a copy, so the object passed in must outlive whatever
    // uses the result. The member is looked up when the call happens, which lets a later
    // assignment to that object take effect.
    return FileWriteCalls{
        .write = [&calls](int fd, const void* data, size_t size) { return calls.write(fd, data, size); },
        .close = [&calls](int fd) { return calls.close(fd); },
        .rename = [&calls](const char* from, const char* to) { return calls.rename(from, to); }};
}

// Runs the manager against a scripted engine in a temporary folder. Each test hands Run a script
// and compares the lines that come back, and can then look at session_ for what happened to the
// engine.
class ProcessingTest : public ::testing::Test {
  protected:
    // The short drain timeout keeps the test with a hanging engine quick. The copy calls go
    // through copyWrites_, so a test may replace them although the manager already exists.
    ProcessingTest()
        : manager_(engine_, out_,
                   PhotogrammetryManager::Options{.systemTemporary = temp_.Path(),
                                                  .drainTimeout = std::chrono::milliseconds(200),
                                                  .copyWrites = ForwardingTo(copyWrites_)}) {
        // Both folders must exist before a run: Run checks that staging has been removed at the
        // end, and models and their copies are written to out.
        fs::create_directories(temp_.Path() / "staging");
        fs::create_directories(temp_.Path() / "out");
    }

    // Runs one processing task over `script` and returns the lines it wrote, without the last
    // "Cleaned up temp directory: " line, which it checks.
    std::vector<std::string> Run(std::vector<ScriptStep> script,
                                 std::optional<bool> isCrossPlatform = std::nullopt,
                                 fs::path outputUrl = {}) {
        // An empty path stands for the default model, out/m.usdz. The default cannot be given in
        // the parameter list, as it depends on temp_.
        if (outputUrl.empty()) {
            outputUrl = temp_.Path() / "out" / "m.usdz";
        }
        engine_.script = std::move(script);
        // The cast gives the tests access to CancelCount and Ended, which they read after the run.
        // The session is kept in a member so that it is still there by then.
        session_ = std::static_pointer_cast<ScriptedSession>(engine_.create(temp_.Path() / "staging", {}));
        session_->process({ModelFileRequest{.url = outputUrl, .detail = ModelDetail::Full}});
        InputJson message{.code = "create3DModel", .isCrossPlatform = isCrossPlatform};
        bool completed = false;
        // The flag is a local captured by reference and is checked as soon as the call returns, so
        // the completion callback has to have run by that time.
        manager_.processPhotogrammetry(session_, message, outputUrl, temp_.Path() / "staging",
                                       [&] { completed = true; });
        EXPECT_TRUE(completed);
        EXPECT_FALSE(fs::exists(temp_.Path() / "staging"));
        std::vector<std::string> lines = out_.Lines();
        EXPECT_FALSE(lines.empty());
        // EXPECT_FALSE records a failure but goes on, and back() on an empty vector is undefined,
        // so the check is needed a second time as a condition.
        if (!lines.empty()) {
            // The cleanup line must be the last one in every run, after an error reply as well as
            // after a completion. It is removed here so that the tests list only the lines of
            // their own case.
            EXPECT_EQ(lines.back(), "Cleaned up temp directory: " + (temp_.Path() / "staging").string());
            lines.pop_back();
        }
        return lines;
    }

    Lumiq::Testing::TempDirectory temp_;
    CapturingLineWriter out_;
    ScriptedEngine engine_;
    // Declared before manager_, as are the folder, the writer and the engine: members are built in
    // this order and destroyed in reverse, so everything the manager refers to outlives it.
    FileWriteCalls copyWrites_;
    PhotogrammetryManager manager_;
    std::shared_ptr<ScriptedSession> session_;
};

// One row of the output table. The name also becomes part of the test's name, where GoogleTest
// accepts only letters, digits and underscores and wants no name twice.
struct OutputCase {
    const char* name;
    PhotogrammetryOutput output;
    std::vector<std::string> lines;
};

// GoogleTest finds this overload by the type of its argument and shows the name in messages.
// Otherwise it would print the struct as raw bytes.
void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}

// WithParamInterface adds only the parameter, because ProcessingTest already derives from
// ::testing::Test and a second such base would be ambiguous.
class OutputTableTest : public ProcessingTest, public ::testing::WithParamInterface<OutputCase> {};

// The match covers order and count, so an extra line fails as surely as a missing one.
TEST_P(OutputTableTest, WritesTheLinesOfTheOutputKind) {
    EXPECT_THAT(Run({ScriptStep::Emit(GetParam().output)}), ElementsAreArray(GetParam().lines));
}

// A request to fill the outputs that carry one. Neither its path nor its detail appears in any
// expected line.
ModelFileRequest SomeRequest() {
    return ModelFileRequest{.url = "/x/m.usdz", .detail = ModelDetail::Full};
}

// An invalid sample gives a console line and then a reply with its id as text, while a skipped
// sample's id is a number. In the row that is not UTF-8, E9 lacks its following bytes and becomes
// one U+FFFD, and the cut-off pair F0 9F also becomes just one. The progress info row needs the j
// delimiter because its text contains a parenthesis followed by a quote. ProcessingComplete has
// its own test, as its time value varies.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, OutputTableTest,
    ::testing::Values(
        OutputCase{"requestError",
                   PhotogrammetryOutput::RequestErrorOf(SomeRequest(), "disk/full \"now\""),
                   {R"({"code":"error","errorCode":"requestError","errorMessage":"disk\/full \"now\""})"}},
        OutputCase{"requestComplete",
                   PhotogrammetryOutput::RequestCompleteOf(SomeRequest()),
                   {R"({"code":"requestComplete"})"}},
        OutputCase{"requestProgress",
                   PhotogrammetryOutput::RequestProgressOf(SomeRequest(), 0.1),
                   {R"({"code":"requestProgress","value":0.1})"}},
        OutputCase{
            "requestProgressInfo",
            PhotogrammetryOutput::RequestProgressInfoOf(
                SomeRequest(), ProgressInfo{.processingStage = "meshing", .estimatedRemainingSeconds = 2.5}),
            {R"j({"code":"requestProgressInfo","info":"ProgressInfo(processingStage: meshing, estimatedRemainingTime: 2.5s)"})j"}},
        OutputCase{
            "invalidSample",
            PhotogrammetryOutput::InvalidSampleOf(7, "blurry"),
            {"INVALID SAMPLE: 7, blurry", R"({"code":"invalidSample","sampleId":"7","reason":"blurry"})"}},
        OutputCase{"invalidSampleNegativeNonAscii",
                   PhotogrammetryOutput::InvalidSampleOf(-3, "unscharf \xC3\xBC"),
                   {"INVALID SAMPLE: -3, unscharf \xC3\xBC",
                    "{\"code\":\"invalidSample\",\"sampleId\":\"-3\",\"reason\":\"unscharf \xC3\xBC\"}"}},
        OutputCase{"invalidSampleNotUtf8",
                   PhotogrammetryOutput::InvalidSampleOf(4, "caf\xE9.jpg: blurry \xF0\x9F"),
                   {"INVALID SAMPLE: 4, caf\xEF\xBF\xBD.jpg: blurry \xEF\xBF\xBD",
                    "{\"code\":\"invalidSample\",\"sampleId\":\"4\",\"reason\":\"caf\xEF\xBF\xBD.jpg: blurry "
                    "\xEF\xBF\xBD\"}"}},
        OutputCase{"skippedSample",
                   PhotogrammetryOutput::SkippedSampleOf(42),
                   {R"({"code":"skippedSample","value":42})"}},
        OutputCase{"inputComplete",
                   PhotogrammetryOutput::Simple(OutputKind::InputComplete),
                   {R"({"code":"inputComplete"})"}},
        OutputCase{"processingCancelled",
                   PhotogrammetryOutput::Simple(OutputKind::ProcessingCancelled),
                   {R"({"code":"processingCancelled"})"}},
        OutputCase{"automaticDownsampling",
                   PhotogrammetryOutput::Simple(OutputKind::AutomaticDownsampling),
                   {R"({"code":"automaticDownsampling"})"}},
        OutputCase{"stitchingIncomplete",
                   PhotogrammetryOutput::Simple(OutputKind::StitchingIncomplete),
                   {R"({"code":"stitchingIncomplete"})"}},
        OutputCase{"other",
                   PhotogrammetryOutput::OtherOf("processingStarted"),
                   {"UNRECOGNIZED OUTPUT: processingStarted"}}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

TEST_F(ProcessingTest, ProcessingCompleteWritesTimeTakenThenCompletion) {
    // With isCrossPlatform false there is no export, so the two completion replies are all that is
    // written.
    std::vector<std::string> lines = Run({ScriptStep::Emit(OutputKind::ProcessingComplete)}, false);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], MatchesRegex(kTimeTaken));
    EXPECT_EQ(lines[1], R"({"code":"processingComplete"})");
}

// Neither a request error nor a cancellation stops the reading: the outputs after them are still
// turned into replies. The run ends when the stream does.
TEST_F(ProcessingTest, NoOutputKindEndsTheStream) {
    std::vector<std::string> lines =
        Run({ScriptStep::Emit(PhotogrammetryOutput::RequestErrorOf(SomeRequest(), "bad")),
             ScriptStep::Emit(OutputKind::ProcessingCancelled), ScriptStep::Emit(OutputKind::InputComplete)});
    EXPECT_THAT(lines, ElementsAre(HasSubstr("requestError"), HasSubstr("processingCancelled"),
                                   HasSubstr("inputComplete")));
}

// The reply written before the failure stays, and the ProcessingComplete scripted after it must
// leave no trace, neither a time nor a completion.
TEST_F(ProcessingTest, AStreamFailureEndsTheRunWithSessionError) {
    std::vector<std::string> lines =
        Run({ScriptStep::Emit(OutputKind::InputComplete), ScriptStep::FailStream("engine crashed"),
             ScriptStep::Emit(OutputKind::ProcessingComplete)});
    EXPECT_THAT(
        lines,
        ElementsAre(R"({"code":"inputComplete"})",
                    R"({"code":"error","errorCode":"session-error","errorMessage":"engine crashed"})"));
}

TEST_F(ProcessingTest, AFailedReplyCancelsTheEngineAndWaitsForTheStreamToEnd) {
    // A NaN has no JSON form: the reply fails, which ends the processing.
    std::vector<std::string> lines =
        Run({ScriptStep::Emit(PhotogrammetryOutput::RequestProgressOf(SomeRequest(), std::nan(""))),
             ScriptStep::UntilCancelled(), ScriptStep::Emit(OutputKind::InputComplete)});
    // The InputComplete that the engine still sends after the cancel is not written: once
    // processing has failed, the session error is the only reply.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], StartsWith(R"({"code":"error","errorCode":"session-error","errorMessage":")"));
    // One cancel, not several, and a stream that has ended by the time the run returns: the
    // manager waited for the engine instead of leaving it at work on a staging folder that is
    // about to be removed.
    EXPECT_EQ(session_->CancelCount(), 1);
    EXPECT_TRUE(session_->Ended());
}

// Infinity makes the reply fail just as NaN does, but this engine never finishes its stream. The
// manager may wait for the drain timeout of 200 ms and must then report the error and clean up all
// the same.
TEST_F(ProcessingTest, TheWaitForAnEngineThatDoesNotStopIsBounded) {
    auto started = std::chrono::steady_clock::now();
    std::vector<std::string> lines =
        Run({ScriptStep::Emit(PhotogrammetryOutput::RequestProgressOf(SomeRequest(), INFINITY)),
             ScriptStep::Hang()});
    // The limit is far above the 200 ms so that a slow machine does not fail the test, yet low
    // enough to notice a wait without end.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_THAT(lines, ElementsAre(HasSubstr("session-error")));
    // Shows that the wait was given up, not that the engine happened to stop in time.
    EXPECT_FALSE(session_->Ended());
}

TEST_F(ProcessingTest, AnUnwritableSessionErrorBecomesAConsoleLine) {
    // Two writes fail in turn: the requestComplete reply, and then the session-error reply that
    // should report it. The plain console line contains neither word, so it gets through, as does
    // the cleanup line.
    out_.FailWhen([](std::string_view line) {
        return line.find("requestComplete") != std::string_view::npos ||
               line.find("session-error") != std::string_view::npos;
    });
    std::vector<std::string> lines =
        Run({ScriptStep::Emit(PhotogrammetryOutput::RequestCompleteOf(SomeRequest()))});
    EXPECT_THAT(lines, ElementsAre(StartsWith("Output: ERROR = write to standard output: ")));
}

TEST_F(ProcessingTest, CrossPlatformCompletionExportsObjAndStlBeforeTheCompletionReplies) {
    // A name with two dots shows that only the last extension is replaced: scan.final.usdz gives
    // scan.final.obj, not scan.obj.
    fs::path model = temp_.Path() / "out" / "scan.final.usdz";
    std::vector<std::string> lines =
        Run({ScriptStep::WriteModel(), ScriptStep::Emit(OutputKind::ProcessingComplete)}, true, model);
    ASSERT_EQ(lines.size(), 4u);
    std::string objLine = "Output OBJ file: file://" + (temp_.Path() / "out" / "scan.final.obj").string();
    std::string stlLine = "Output STL file: file://" + (temp_.Path() / "out" / "scan.final.stl").string();
    // The two copies may be reported in either order, but both must come before the time and the
    // completion reply.
    EXPECT_THAT((std::vector<std::string>{lines[0], lines[1]}),
                ::testing::UnorderedElementsAre(objLine, stlLine));
    EXPECT_THAT(lines[2], MatchesRegex(kTimeTaken));
    EXPECT_EQ(lines[3], R"({"code":"processingComplete"})");
    for (const char* copy : {"scan.final.obj", "scan.final.stl"}) {
        // The copies are loaded again to show that they are whole models, not just files with the
        // right name. The importer owns the scene, so it has to live as long as the scene is used.
        Assimp::Importer importer;
        // The flag 0 asks for no post-processing, so the mesh and face counts are those of the
        // file itself.
        const aiScene* scene = importer.ReadFile((temp_.Path() / "out" / copy).string(), 0);
        ASSERT_NE(scene, nullptr) << copy << ": " << importer.GetErrorString();
        ASSERT_EQ(scene->mNumMeshes, 1u) << copy;
        EXPECT_EQ(scene->mMeshes[0]->mNumFaces, 12u) << copy;
    }
}

TEST_F(ProcessingTest, AFailedExportIsASessionErrorWithoutCompletionReplies) {
    fs::path model = temp_.Path() / "out" / "broken.usdz";
    // The script has no WriteModel step, so this text is what the export finds at the model path.
    std::ofstream(model) << "not a package";
    std::vector<std::string> lines = Run({ScriptStep::Emit(OutputKind::ProcessingComplete)}, true, model);
    // A single line means that timeTaken is missing too: the export is tried before any completion
    // reply is written.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], R"({"code":"error","errorCode":"session-error","errorMessage":"not a zip archive"})");
    // A failed export must not cost the user the engine's result, even if it cannot be converted.
    EXPECT_TRUE(fs::exists(model));
}

TEST_F(ProcessingTest, AfterAnObjFailureTheStlCopyIsStillFinishedBeforeTheFailureIsReported) {
    fs::path model = temp_.Path() / "out" / "m.usdz";
    fs::create_directory(temp_.Path() / "out" / "m.obj");  // the OBJ copy cannot take its place
    std::vector<std::string> lines =
        Run({ScriptStep::WriteModel(), ScriptStep::Emit(OutputKind::ProcessingComplete)}, true, model);
    // The STL line comes first and the error second: the OBJ failure is held back until the other
    // copy is done, so no copy is still being written when the client hears of the failure.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Output STL file: file://" + (temp_.Path() / "out" / "m.stl").string());
    EXPECT_THAT(lines[1], StartsWith(R"({"code":"error","errorCode":"session-error")"));
    EXPECT_TRUE(fs::is_regular_file(temp_.Path() / "out" / "m.stl"));
}

// --- copies that cannot be written whole (a full disk, a failing close) ---

struct ShortfallCase {
    const char* name;
    // A case sets just the call that misbehaves; the others keep the defaults of FileWriteCalls.
    FileWriteCalls calls;
    const char* described;  // in the session-error's message
};

void PrintTo(const ShortfallCase& c, std::ostream* os) {
    *os << c.name;
}

class CopyShortfallTest : public ProcessingTest, public ::testing::WithParamInterface<ShortfallCase> {};

// Old copies must survive a failed export, so new content may not be written straight over them;
// it can take their place only after the write, the size and the close have been checked.
TEST_P(CopyShortfallTest, IsASessionErrorAndTheExistingCopiesStay) {
    fs::path out = temp_.Path() / "out";
    for (const char* copy : {"m.obj", "m.mtl", "m.stl"}) {
        // Each old copy holds its own name, for example "previous m.obj", so that a mix-up between
        // the files would show as well.
        std::ofstream(out / copy) << "previous " << copy;
    }
    // Works although the manager was built earlier, because its calls are forwarded to this
    // member.
    copyWrites_ = GetParam().calls;
    std::vector<std::string> lines = Run(
        {ScriptStep::WriteModel(), ScriptStep::Emit(OutputKind::ProcessingComplete)}, true, out / "m.usdz");

    // The faulty calls serve both converters, yet there is one error and no "Output STL file"
    // line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], StartsWith(R"({"code":"error","errorCode":"session-error","errorMessage":")"));
    EXPECT_THAT(lines[0], HasSubstr(GetParam().described));
    EXPECT_THAT(lines[0], HasSubstr("m.obj"));  // the OBJ converter's failure is the one reported
    for (const char* copy : {"m.obj", "m.mtl", "m.stl"}) {
        EXPECT_EQ(Lumiq::Testing::ReadText(out / copy), std::string("previous ") + copy);
    }
    // The exact listing shows that no half-written temporary file is left beside the model and its
    // old copies.
    EXPECT_THAT(Lumiq::Testing::FileNames(out), ElementsAre("m.mtl", "m.obj", "m.stl", "m.usdz"));
}

// The last message is expected with an escaped slash because it is looked for in the JSON line,
// not in the plain system text.
INSTANTIATE_TEST_SUITE_P(
    EveryCheck, CopyShortfallTest,
    ::testing::Values(
        ShortfallCase{"NoSpaceLeft", FileWriteCalls{.write = [](int, const void*, size_t) -> ssize_t {
                          // Follows the convention of the real call, -1 with the reason in errno,
                          // from which the expected message is made.
                          errno = ENOSPC;
                          return -1;
                      }},
                      "No space left on device"},
        // A write that reports more than reached the file: only the size on disk tells.
        ShortfallCase{"ShortOnDisk",
                      FileWriteCalls{.write = [](int fd, const void* data, size_t size) -> ssize_t {
                          // For 100 bytes, 50 reach the file and 100 are reported, so neither the
                          // return value nor errno gives the loss away.
                          return ::write(fd, data, size / 2) < 0 ? -1 : static_cast<ssize_t>(size);
                      }},
                      "written short"},
        // A close that reports a write the file system could not complete.
        ShortfallCase{"FailingClose",
                      FileWriteCalls{.close =
                                         [](int fd) {
                                             ::close(fd);
                                             // Set after the real close, which could otherwise
                                             // overwrite it. The descriptor is truly closed first,
                                             // so the test does not leak it.
                                             errno = EIO;
                                             return -1;
                                         }},
                      R"(Input\/output error)"}),
    [](const ::testing::TestParamInfo<ShortfallCase>& info) { return std::string(info.param.name); });

// A name without an extension simply gains one: /a/b/model becomes /a/b/model.obj.
TEST(ExportNamingTest, CopiesTakeTheModelNameWithoutItsLastExtension) {
    struct Case {
        const char* model;
        const char* obj;
    };
    for (const Case& c :
         {Case{"/a/b/m.usdz", "/a/b/m.obj"}, Case{"/a/b/scan.final.usdz", "/a/b/scan.final.obj"},
          Case{"/a/b/model", "/a/b/model.obj"}}) {
        fs::path model(c.model);
        EXPECT_EQ(PhotogrammetryManager::CopyDestination(model, model.parent_path(), "obj"), fs::path(c.obj))
            << c.model;
    }
}

TEST(FileUrlTest, AbsolutePathsBecomeFileUrls) {
    EXPECT_EQ(PhotogrammetryManager::FileUrlText("/a/b/m.obj"), "file:///a/b/m.obj");
    // The slashes stay while the space, the percent sign and the newline become %20, %25 and %0A.
    // Encoding the percent sign keeps the URL reversible, and encoding the newline keeps the text
    // on one line.
    EXPECT_EQ(PhotogrammetryManager::FileUrlText("/a b/%\n.obj"), "file:///a%20b/%25%0A.obj");
}

}  // namespace
}  // namespace Meshfold
