// The command loop with the scripted engine: decoding, replies, busy and cancel, start
// failures, the order of a run's lines, and reading standard input.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "photogrammetry/CommandLoop.hpp"
#include "photogrammetry/LineReader.hpp"
#include "photogrammetry/tests/support/CapturingLineWriter.hpp"
#include "photogrammetry/tests/support/ScriptedEngine.hpp"
#include "testing/Gate.hpp"
#include "testing/TempDirectory.hpp"
#include "testing/TextFiles.hpp"
#include "testing/WaitUntil.hpp"

namespace Meshfold {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// Feeds command lines to a CommandLoop wired to a scripted engine and compares the text lines
// captured by the writer. A run goes on after handleLine has returned, so a test sets the engine's
// script first, sends its line, and then waits for idle, a certain line or a gate before it looks
// at results. Gates hold a script, the start of a session or a file write at a chosen point, which
// fixes the order of events between threads. The last part feeds a real pipe to the loop and to
// the line reader. The constant below is a reply cut off before its reason, so tests append the
// reason and the closing quote and brace.
constexpr const char* kParseInput =
    R"({"code":"error","errorCode":"parse-input","errorMessage":"Failed to parse input with error: )";
// Upper bound for waitUntilIdle and stop. Both return a bool that the tests check, so a run that
// hangs shows up as a failed expectation.
constexpr std::chrono::seconds kWait{10};

// Replaces the whole content of the file. The folder must already exist, because a stream that
// fails to open drops the bytes without an error. The temporary stream is closed at the end of the
// statement, so the bytes can be read once this returns.
void Touch(const fs::path& file, std::string_view bytes = "\xFF\xD8\xFF\xE0") {
    std::ofstream(file) << bytes;
}

// Member order matters here. The paths are built from temp_, the manager from the engine, the
// writer and systemTemp_, and the loop from the manager. Destruction runs the other way round, so
// whatever a member refers to outlives it.
class CommandLoopTest : public ::testing::Test {
  protected:
    // The member initializers have run by now, so the manager is constructed before its temporary
    // folder exists. The folder of model_ is not created here; a test that needs an earlier model
    // creates it itself.
    CommandLoopTest() {
        fs::create_directories(photos_);
        fs::create_directories(systemTemp_);
        Touch(photos_ / "a.jpg");
        // Default script for tests that only need a run that succeeds. Tests replace it before
        // they send the create line.
        engine_.script = {ScriptStep::Emit(OutputKind::InputComplete),
                          ScriptStep::Emit(OutputKind::ProcessingComplete)};
    }

    // A failed ASSERT leaves a test early, perhaps with a script still held at a gate. Releasing
    // the gates first lets that run move on before the loop is destroyed.
    ~CommandLoopTest() override {
        for (auto& gate : gates_) {
            gate->Release();
        }
        loop_.reset();
    }

    // The fixture keeps its own reference, so the gate is still there for the destructor to
    // release when the test body has ended.
    std::shared_ptr<ScriptGate> NewGate() { return gates_.emplace_back(std::make_shared<ScriptGate>()); }

    // `extra` must start with a comma, as it goes in just before the closing brace. A second
    // "detail" in it wins over the "full" written here: with ,"detail":"ultra" the loop sees
    // "ultra". The paths are inserted without JSON escaping.
    std::string CreateLine(const std::string& extra = "") const {
        return R"({"code":"create3DModel","inputFolder":")" + photos_.string() + R"(","outputPath":")" +
               model_.string() + R"(","detail":"full")" + extra + "}";
    }

    // One folder per user id directly below the temporary folder, for example tmp/meshfold-501 for
    // user 501. Staging folders are created inside it.
    fs::path UserTemp() const { return systemTemp_ / ("meshfold-" + std::to_string(::getuid())); }

    // Lists every entry of the user's folder, so a stray file would be noticed too.
    std::vector<fs::path> StagingFolders() const {
        std::vector<fs::path> folders;
        // directory_iterator throws on a missing path, and the user's folder does not exist when
        // no start has got as far as staging.
        if (fs::exists(UserTemp())) {
            for (const auto& entry : fs::directory_iterator(UserTemp())) {
                folders.push_back(entry.path());
            }
        }
        return folders;
    }

    // Runs one create to its end and returns all lines written.
    std::vector<std::string> RunToEnd(const std::string& line) {
        // True means that the loop accepts further lines. It says nothing about the success of the
        // request, since error replies return true as well.
        EXPECT_TRUE(loop_->handleLine(line));
        EXPECT_TRUE(loop_->waitUntilIdle(kWait));
        // Holds the lines of the whole test, not just of this run, so a test with several runs
        // sees the earlier ones too.
        return out_.Lines();
    }

    Lumiq::Testing::TempDirectory temp_;
    fs::path photos_ = temp_.Path() / "photos";
    fs::path systemTemp_ = temp_.Path() / "tmp";
    fs::path model_ = temp_.Path() / "out" / "model.usdz";
    CapturingLineWriter out_;
    ScriptedEngine engine_;
    PhotogrammetryManager manager_{
        engine_, out_,
        PhotogrammetryManager::Options{.systemTemporary = systemTemp_,
                                       .drainTimeout = std::chrono::milliseconds(200)}};
    std::vector<std::shared_ptr<ScriptGate>> gates_;
    // Held by pointer so that the destructor can end the loop at a chosen point, while the
    // manager, the engine and the writer are still alive.
    std::unique_ptr<CommandLoop> loop_ = std::make_unique<CommandLoop>(manager_, out_);
};

// --- decoding and the simple replies ---

TEST_F(CommandLoopTest, UndecodableLinesGetParseInputAndTheLoopGoesOn) {
    // The cases are an empty line, text that is not JSON, JSON that is not an object, a code that
    // is missing, null or not a string, fields of the wrong type, a trailing comma and a second
    // value after the object. A wrongly typed field fails the line even for cancel, which does not
    // use it.
    for (const char* line :
         {"", "not json", "[]", R"("cancel")", R"({"code":1})", "{}", R"({"code":null})",
          R"({"code":"cancel","inputFolder":5})", R"({"code":"cancel","isCrossPlatform":"true"})",
          R"({"code":"cancel","isObjectMaskingEnabled":0})", R"({"code":"cancel",})",
          R"({"code":"cancel"} {})"}) {
        out_.FailWhen(nullptr);
        size_t before = out_.Lines().size();
        EXPECT_TRUE(loop_->handleLine(line));
        std::vector<std::string> lines = out_.Lines();
        // Exactly one reply per bad line. The check must stop the test on failure, because
        // lines.back() needs at least one entry.
        ASSERT_EQ(lines.size(), before + 1) << line;
        EXPECT_THAT(lines.back(), StartsWith(kParseInput)) << line;
    }
}

TEST_F(CommandLoopTest, UnknownCodesAreAnsweredWithTheCodeAsReceived) {
    // Codes are matched with their case. An empty code is still a code, so it gets unknown-code
    // and not parse-input. The slash in "a/b" comes back escaped in the reply.
    for (const char* code : {"Create3DModel", "CANCEL", "", "a/b"}) {
        EXPECT_TRUE(loop_->handleLine(std::string(R"({"code":")") + code + R"("})"));
    }
    EXPECT_THAT(
        out_.Lines(),
        ElementsAre(
            R"({"code":"error","errorCode":"unknown-code","errorMessage":"Unknown message code: Create3DModel"})",
            R"({"code":"error","errorCode":"unknown-code","errorMessage":"Unknown message code: CANCEL"})",
            R"({"code":"error","errorCode":"unknown-code","errorMessage":"Unknown message code: "})",
            R"({"code":"error","errorCode":"unknown-code","errorMessage":"Unknown message code: a\/b"})"));
}

TEST_F(CommandLoopTest, CancelWithoutASessionOnlyPrintsItsLineAndExtraKeysAreIgnored) {
    // A null field counts as absent, whereas a number in the same field makes the line
    // undecodable. The nested unknown value has to be skipped as a whole.
    EXPECT_TRUE(loop_->handleLine(R"({"code":"cancel","extra":[1,{"x":null}],"inputFolder":null})"));
    EXPECT_THAT(out_.Lines(), ElementsAre("Cancelling running session"));
}

TEST_F(CommandLoopTest, MissingRequiredParametersFailTheStartBeforeAnythingIsStaged) {
    // The lines lack the input folder, the output path and the detail in turn; the null detail is
    // treated like a missing one.
    for (const char* line :
         {R"({"code":"create3DModel","outputPath":"/x/m.usdz","detail":"full"})",
          R"({"code":"create3DModel","inputFolder":"/x","detail":"full"})",
          R"({"code":"create3DModel","inputFolder":"/x","outputPath":"/x/m.usdz","detail":null})"}) {
        EXPECT_TRUE(loop_->handleLine(line));
    }
    std::string reply = std::string(kParseInput) + R"(missingRequiredParameter"})";
    // The session line comes before the parameter check, so every failed start leaves a pair of
    // lines.
    EXPECT_THAT(out_.Lines(), ElementsAre("Starting new session", reply, "Starting new session", reply,
                                          "Starting new session", reply));
    EXPECT_TRUE(engine_.Creations().empty());
    EXPECT_THAT(StagingFolders(), IsEmpty());
    EXPECT_FALSE(loop_->isProcessing());
}

TEST_F(CommandLoopTest, AnUnsupportedEngineFailsTheStartBeforeAnyValueIsChecked) {
    // Both values in the line below are invalid, yet no invalid-value reply is expected. That
    // shows that engine support is checked first.
    engine_.supported = false;
    EXPECT_TRUE(loop_->handleLine(CreateLine(R"(,"featureSensitivity":"HIGH","detail":"ultra")")));
    EXPECT_THAT(out_.Lines(), ElementsAre("Starting new session",
                                          std::string(kParseInput) + R"(objectCaptureNotSupported"})"));
    EXPECT_FALSE(loop_->isProcessing());
}

// --- a run ---

TEST_F(CommandLoopTest, ASuccessfulRunWritesItsLinesInOrder) {
    engine_.script = {ScriptStep::Emit(OutputKind::InputComplete),
                      ScriptStep::Emit(PhotogrammetryOutput::RequestProgressOf({}, 0.5)),
                      ScriptStep::Emit(OutputKind::ProcessingComplete)};
    std::vector<std::string> lines =
        RunToEnd(CreateLine(R"(,"featureSensitivity":"HIGH","sampleOrdering":"random","detail":"ultra")"));
    ASSERT_EQ(engine_.Creations().size(), 1u);
    // The folder name differs from run to run, so it is taken from what the engine was given and
    // then expected in the clean-up line.
    std::string staging = engine_.Creations()[0].input.string();
    // Invalid values are reported after the parameter line, which still shows them as received.
    // The script emits no time; the timeTaken line is written when processing completes and before
    // the completion reply. Its value varies, hence the pattern.
    EXPECT_THAT(
        lines,
        ElementsAre(
            "Starting new session", "Going to assemble model from images at " + photos_.string(),
            "Using parameters InputJson(code: \"create3DModel\", inputFolder: \"" + photos_.string() +
                "\", outputPath: \"" + model_.string() +
                "\", detail: \"ultra\", isObjectMaskingEnabled: absent, featureSensitivity: \"HIGH\", "
                "sampleOrdering: \"random\", isCrossPlatform: absent)",
            R"({"code":"error","errorCode":"invalid-value","errorMessage":"Invalid value for featureSensitivity HIGH"})",
            R"({"code":"error","errorCode":"invalid-value","errorMessage":"Invalid value for sampleOrdering random"})",
            R"({"code":"error","errorCode":"invalid-value","errorMessage":"Invalid value for detail ultra"})",
            R"({"code":"inputComplete"})", R"({"code":"requestProgress","value":0.5})",
            MatchesRegex(R"(\{"code":"timeTaken","value":[0-9.eE+-]+\})"), R"({"code":"processingComplete"})",
            "Cleaned up temp directory: " + staging));
    // The fallbacks reach the engine.
    Configuration configuration = engine_.Creations()[0].configuration;
    // "HIGH" is not accepted as "high"; High is simply the fallback. Sequential and Full replace
    // "random" and "ultra" in the same way, and masking is on when the field is absent.
    EXPECT_EQ(configuration.featureSensitivity, FeatureSensitivity::High);
    EXPECT_EQ(configuration.sampleOrdering, SampleOrdering::Sequential);
    EXPECT_TRUE(configuration.isObjectMaskingEnabled);
    ASSERT_EQ(engine_.LastSession()->Requests().size(), 1u);
    EXPECT_EQ(engine_.LastSession()->Requests()[0].detail, ModelDetail::Full);
    // The engine is asked to write to the output path itself, while its input is the staging
    // folder.
    EXPECT_EQ(engine_.LastSession()->Requests()[0].url, model_);
    EXPECT_FALSE(fs::exists(staging));
}

TEST_F(CommandLoopTest, AcceptedTextsReachTheEngineUnchanged) {
    struct Case {
        const char* extra;
        ModelDetail detail;
        FeatureSensitivity sensitivity;
        SampleOrdering ordering;
        bool masking;
    };
    // The first two rows set every option. The last two leave options out or pass null, which
    // gives High, Sequential and masking on without an invalid-value reply.
    const Case cases[] = {
        {R"(,"detail":"preview","featureSensitivity":"normal","sampleOrdering":"unordered","isObjectMaskingEnabled":false)",
         ModelDetail::Preview, FeatureSensitivity::Normal, SampleOrdering::Unordered, false},
        {R"(,"detail":"reduced","featureSensitivity":"high","sampleOrdering":"sequential","isObjectMaskingEnabled":true)",
         ModelDetail::Reduced, FeatureSensitivity::High, SampleOrdering::Sequential, true},
        {R"(,"detail":"medium")", ModelDetail::Medium, FeatureSensitivity::High, SampleOrdering::Sequential,
         true},
        {R"(,"detail":"raw","featureSensitivity":null)", ModelDetail::Raw, FeatureSensitivity::High,
         SampleOrdering::Sequential, true},
    };
    for (const Case& c : cases) {
        // Each run must be idle before the next starts, otherwise the next would be answered with
        // busy. It also makes back() and LastSession() below refer to this case.
        RunToEnd(CreateLine(c.extra));
        Configuration configuration = engine_.Creations().back().configuration;
        EXPECT_EQ(engine_.LastSession()->Requests().at(0).detail, c.detail) << c.extra;
        EXPECT_EQ(configuration.featureSensitivity, c.sensitivity) << c.extra;
        EXPECT_EQ(configuration.sampleOrdering, c.ordering) << c.extra;
        EXPECT_EQ(configuration.isObjectMaskingEnabled, c.masking) << c.extra;
    }
    for (const std::string& line : out_.Lines()) {
        EXPECT_THAT(line, ::testing::Not(HasSubstr("invalid-value")));
    }
}

TEST_F(CommandLoopTest, ASecondStartWhileOneRunsIsBusyAndNeverStartedLater) {
    auto gate = NewGate();
    // The gate comes before any output, so the session stays in progress for as long as the test
    // needs it.
    engine_.script = {ScriptStep::Gate(gate), ScriptStep::Emit(OutputKind::ProcessingComplete)};
    EXPECT_TRUE(loop_->handleLine(CreateLine()));
    // Without this wait the checks below could run before the engine has begun with the script.
    ASSERT_TRUE(gate->WaitUntilReached());
    EXPECT_TRUE(loop_->isProcessing());
    EXPECT_TRUE(loop_->handleLine(CreateLine()));
    // The held run writes nothing in the meantime, so the last line is the answer to the second
    // create.
    EXPECT_EQ(
        out_.Lines().back(),
        R"({"code":"error","errorCode":"busy","errorMessage":"A session is already in progress. Send cancel first."})");
    gate->Release();
    ASSERT_TRUE(loop_->waitUntilIdle(kWait));
    EXPECT_EQ(engine_.Creations().size(), 1u);
    std::vector<std::string> lines = out_.Lines();
    // A queued request would have written this line a second time once the first run ended.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Starting new session"), 1);
}

TEST_F(CommandLoopTest, AStartAfterTheCompletionReplyButBeforeTheStreamEndsIsBusy) {
    auto gate = NewGate();
    // The completion comes before the gate here, so the reply is out while the stream is still
    // open. The loop counts as busy until the stream ends.
    engine_.script = {ScriptStep::Emit(OutputKind::ProcessingComplete), ScriptStep::Gate(gate)};
    EXPECT_TRUE(loop_->handleLine(CreateLine()));
    ASSERT_TRUE(gate->WaitUntilReached());
    // Reaching the gate only shows that the script has passed the completion. The reply may be
    // written a little later, so it is awaited separately.
    ASSERT_TRUE(
        out_.WaitForLine([](const std::string& l) { return l == R"({"code":"processingComplete"})"; }));
    EXPECT_TRUE(loop_->handleLine(CreateLine()));
    EXPECT_THAT(out_.Lines().back(), HasSubstr(R"("errorCode":"busy")"));
    gate->Release();
    ASSERT_TRUE(loop_->waitUntilIdle(kWait));
    // Idle again: the next start is accepted.
    RunToEnd(CreateLine());
    // The second run used the same script. Its gate had been released before, so it did not stop
    // there.
    EXPECT_EQ(engine_.Creations().size(), 2u);
}

TEST_F(CommandLoopTest, CancelStopsTheRunningSessionAndLaterCancelsReachTheFinishedOne) {
    engine_.script = {ScriptStep::Emit(OutputKind::InputComplete), ScriptStep::UntilCancelled()};
    EXPECT_TRUE(loop_->handleLine(CreateLine()));
    // Makes sure that the cancel meets a session that is already running and not one that is still
    // starting.
    ASSERT_TRUE(out_.WaitForLine([](const std::string& l) { return l == R"({"code":"inputComplete"})"; }));
    EXPECT_TRUE(loop_->handleLine(R"({"code":"cancel"})"));
    ASSERT_TRUE(loop_->waitUntilIdle(kWait));
    std::vector<std::string> lines = out_.Lines();
    ASSERT_GE(lines.size(), 3u);
    // The clean-up line is the very last one, so the cancelled reply is found just before it.
    EXPECT_EQ(lines[lines.size() - 2], R"({"code":"processingCancelled"})");
    EXPECT_THAT(lines.back(), StartsWith("Cleaned up temp directory: "));
    EXPECT_THAT(StagingFolders(), IsEmpty());

    size_t before = out_.Lines().size();
    EXPECT_TRUE(loop_->handleLine(R"({"code":"cancel"})"));
    lines = out_.Lines();
    // Only the lines added by the second cancel are compared. It prints its own line, but the
    // finished session does not report processingCancelled again.
    EXPECT_THAT(std::vector<std::string>(lines.begin() + static_cast<long>(before), lines.end()),
                ElementsAre("Cancelling running session"));
    // The manager keeps the finished session, so the second cancel still reaches it and raises the
    // count from 1 to 2.
    EXPECT_EQ(engine_.LastSession()->CancelCount(), 2);
}

// --- start failures ---

TEST_F(CommandLoopTest, StartFailuresRemoveTheStagingFolderAndLeaveTheLoopIdle) {
    // The cases share one engine and run in order. An arrange step therefore clears the failure
    // set by the case before it, or that older failure would hit first.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string line;
    };
    std::vector<Case> cases = {
        {"missing input folder", [] {},
         R"({"code":"create3DModel","inputFolder":")" + (temp_.Path() / "nowhere").string() +
             R"(","outputPath":")" + model_.string() + R"(","detail":"full"})"},
        {"input is a file", [this] { Touch(temp_.Path() / "file.jpg"); },
         R"({"code":"create3DModel","inputFolder":")" + (temp_.Path() / "file.jpg").string() +
             R"(","outputPath":")" + model_.string() + R"(","detail":"full"})"},
        {"engine refuses the folder", [this] { engine_.createFailure = "refused folder"; }, CreateLine()},
        {"engine refuses the request",
         [this] {
             engine_.createFailure.reset();
             engine_.processFailure = "refused request";
         },
         CreateLine()},
        {"output folder cannot be made",
         [this] {
             engine_.processFailure.reset();
             // A regular file stands where the output path needs a folder, so "blocker/sub" cannot
             // be created below it.
             Touch(temp_.Path() / "blocker");
         },
         R"({"code":"create3DModel","inputFolder":")" + photos_.string() + R"(","outputPath":")" +
             (temp_.Path() / "blocker" / "sub" / "m.usdz").string() + R"(","detail":"full"})"},
    };
    for (const Case& c : cases) {
        c.arrange();
        size_t before = out_.Lines().size();
        EXPECT_TRUE(loop_->handleLine(c.line)) << c.name;
        std::vector<std::string> lines = out_.Lines();
        ASSERT_GE(lines.size(), before + 2) << c.name;
        // The staging folder is removed before the error reply is written. Whoever reads the reply
        // can rely on the folder being gone.
        EXPECT_THAT(lines[lines.size() - 2], StartsWith("Cleaned up temp directory: " + UserTemp().string()))
            << c.name;
        EXPECT_THAT(lines.back(), StartsWith(kParseInput)) << c.name;
        EXPECT_THAT(StagingFolders(), IsEmpty()) << c.name;
        EXPECT_FALSE(loop_->isProcessing()) << c.name;
    }
    // Belongs to the last case: the system's own error text for a path that leads through a
    // regular file is passed on in the reply.
    EXPECT_THAT(out_.Lines().back(), HasSubstr("Not a directory"));
}

// --- unwritable replies ---

TEST_F(CommandLoopTest, AnUnwritableBusyOrUnknownCodeReplyIsAnsweredWithParseInput) {
    // Only the unknown-code reply fails to be written. The parse-input reply that takes its place
    // does not contain that text and gets through.
    out_.FailWhen([](std::string_view line) { return line.find("unknown-code") != std::string_view::npos; });
    EXPECT_TRUE(loop_->handleLine(R"({"code":"nope"})"));
    EXPECT_THAT(out_.Lines(),
                ElementsAre(std::string(kParseInput) + R"(write to standard output: Broken pipe"})"));
}

TEST_F(CommandLoopTest, AnUnwritableParseInputReplyEndsTheLoop) {
    // Matches lines that begin with a brace, so every JSON reply fails while plain text lines are
    // still written.
    out_.FailWhen([](std::string_view line) { return line.rfind('{', 0) == 0; });
    // The result is false because the error reply could not be written, not because the line was
    // garbage. With a working writer such a line returns true.
    EXPECT_FALSE(loop_->handleLine("garbage"));
    EXPECT_THAT(out_.Lines(), ElementsAre("Unexpected error, reason: write to standard output: Broken pipe"));
}

TEST_F(CommandLoopTest, AnUnwritableInvalidValueReplyIsAWarningAndTheStartGoesOn) {
    out_.FailWhen([](std::string_view line) { return line.find("invalid-value") != std::string_view::npos; });
    std::vector<std::string> lines = RunToEnd(CreateLine(R"(,"sampleOrdering":"x")"));
    // Index 3 is the first line after the session, folder and parameter lines, where the
    // invalid-value reply would have been.
    EXPECT_THAT(lines[3], "Warning: could not emit JSON error: write to standard output: Broken pipe");
    EXPECT_EQ(engine_.Creations().size(), 1u);
}

// --- reading standard input ---

class Pipe {
  public:
    Pipe() { EXPECT_EQ(::pipe(fds_), 0); }
    ~Pipe() {
        CloseWrite();
        ::close(fds_[0]);
    }
    int ReadEnd() const { return fds_[0]; }
    // The tests write before anything reads, so the text has to fit into the pipe's buffer; a
    // larger write would block.
    void Write(std::string_view bytes) {
        EXPECT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // A reader sees the end of input only when the write end is closed. The -1 marks it as closed,
    // so the destructor can call this again without closing the descriptor twice.
    void CloseWrite() {
        if (fds_[1] >= 0) {
            ::close(fds_[1]);
            fds_[1] = -1;
        }
    }

  private:
    int fds_[2] = {-1, -1};
};

TEST_F(CommandLoopTest, TheLoopReadsLinesAsUtf8UntilTheEndOfInput) {
    Pipe input;
    // Covers three line endings in one input: a carriage return with newline, a plain newline, and
    // a last line ended only by the end of input. The byte 0xFF is not valid UTF-8.
    input.Write("{\"code\":\"x1\"}\r\n{\"code\":\"\xFF/\"}\n{\"code\":\"x3\"}");
    input.CloseWrite();
    loop_->runCommandLoop(input.ReadEnd());
    // The carriage return is dropped, the invalid byte becomes the replacement character U+FFFD
    // (EF BF BD), and the unterminated last line is still answered.
    EXPECT_THAT(
        out_.Lines(),
        ElementsAre(
            R"({"code":"error","errorCode":"unknown-code","errorMessage":"Unknown message code: x1"})",
            "{\"code\":\"error\",\"errorCode\":\"unknown-code\",\"errorMessage\":\"Unknown message "
            "code: \xEF\xBF\xBD\\/\"}",
            R"({"code":"error","errorCode":"unknown-code","errorMessage":"Unknown message code: x3"})"));
}

TEST_F(CommandLoopTest, TheEndOfInputLeavesARunningReconstructionToFinish) {
    auto gate = NewGate();
    engine_.script = {ScriptStep::Gate(gate), ScriptStep::Emit(OutputKind::ProcessingComplete)};
    Pipe input;
    input.Write(CreateLine() + "\n");
    input.CloseWrite();
    // Returns although the gate is still closed, which shows that the end of input does not wait
    // for the run or cancel it.
    loop_->runCommandLoop(input.ReadEnd());
    EXPECT_TRUE(loop_->isProcessing());
    gate->Release();
    ASSERT_TRUE(loop_->waitUntilIdle(kWait));
    EXPECT_TRUE(
        out_.WaitForLine([](const std::string& l) { return l == R"({"code":"processingComplete"})"; }));
}

// --- stopping (the tool's SIGTERM, SIGINT and SIGHUP) ---

TEST_F(CommandLoopTest, AStopCancelsTheRunningReconstructionAndReturnsOnceItHasCleanedUp) {
    engine_.script = {ScriptStep::Emit(OutputKind::InputComplete), ScriptStep::UntilCancelled()};
    EXPECT_TRUE(loop_->handleLine(CreateLine()));
    ASSERT_TRUE(out_.WaitForLine([](const std::string& l) { return l == R"({"code":"inputComplete"})"; }));

    // No wait for idle follows, because stop returns true only after the run has ended and its
    // folder is gone. The checks below depend on that.
    EXPECT_TRUE(loop_->stop(kWait));
    EXPECT_FALSE(loop_->isProcessing());
    EXPECT_EQ(engine_.LastSession()->CancelCount(), 1);
    std::vector<std::string> lines = out_.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], R"({"code":"processingCancelled"})");
    EXPECT_THAT(lines.back(), StartsWith("Cleaned up temp directory: "));
    EXPECT_THAT(StagingFolders(), IsEmpty());

    // Lines after the stop are not answered and start nothing.
    EXPECT_FALSE(loop_->handleLine(CreateLine()));
    EXPECT_FALSE(loop_->handleLine(R"({"code":"nope"})"));
    EXPECT_EQ(out_.Lines().size(), lines.size());
    EXPECT_EQ(engine_.Creations().size(), 1u);
}

TEST_F(CommandLoopTest, AStopDuringAStartUndoesItAndPutsThePreviousModelBack) {
    fs::create_directories(model_.parent_path());
    Touch(model_, "previous model");
    // Holds the start inside the engine's session creation, after the earlier model has been moved
    // aside and before anything is handed back.
    engine_.createGate = NewGate();
    engine_.script = {ScriptStep::UntilCancelled()};
    // handleLine blocks at the gate until it is released, so it needs a thread of its own.
    std::thread start([this] { EXPECT_TRUE(loop_->handleLine(CreateLine())); });
    ASSERT_TRUE(engine_.createGate->WaitUntilReached());
    EXPECT_FALSE(fs::exists(model_));  // moved aside while the start runs

    bool stopped = false;
    std::thread stopper([&] { stopped = loop_->stop(kWait); });
    // The gate may open only after the stop has been requested. Otherwise the start could finish
    // normally and there would be nothing to undo.
    ASSERT_TRUE(Lumiq::Testing::WaitUntil([this] { return manager_.stopRequested(); }));
    engine_.createGate->Release();
    start.join();
    stopper.join();

    EXPECT_TRUE(stopped);
    EXPECT_EQ(Lumiq::Testing::ReadText(model_), "previous model");
    // The exact list also shows that the moved-aside copy has not stayed behind under another
    // name.
    EXPECT_THAT(Lumiq::Testing::FileNames(model_.parent_path()), ElementsAre("model.usdz"));
    EXPECT_THAT(StagingFolders(), IsEmpty());
    EXPECT_FALSE(loop_->isProcessing());
    EXPECT_TRUE(engine_.LastSession()->Ended());  // the submitted run was cancelled and drained first
    EXPECT_EQ(out_.Lines().back(),
              std::string(kParseInput) + R"(Meshfold is stopping; the request was not started"})");
}

TEST_F(CommandLoopTest, AStopDuringTheExportLetsTheCopiesFinishAndLeavesNoHiddenFile) {
    Lumiq::Testing::Gate writing;
    Lumiq::Testing::Gate release;
    // A second manager is needed because the write hook is passed in with the options. It shares
    // the engine and the writer with the fixture, and the gates declared above outlive it.
    PhotogrammetryManager manager(
        engine_, out_,
        PhotogrammetryManager::Options{
            .systemTemporary = systemTemp_,
            .drainTimeout = std::chrono::milliseconds(200),
            .copyWrites = FileWriteCalls{.write = [&](int fd, const void* data, size_t size) {
                // Reports that a copy is being written and then blocks that write until the test
                // opens the other gate. The bytes still reach the file through the real write
                // call.
                writing.Open();
                release.Wait();
                return ::write(fd, data, size);
            }}});
    CommandLoop loop(manager, out_);
    engine_.script = {ScriptStep::WriteModel(), ScriptStep::Emit(OutputKind::ProcessingComplete)};
    EXPECT_TRUE(loop.handleLine(CreateLine(R"(,"isCrossPlatform":true)")));
    ASSERT_TRUE(writing.Wait());

    bool stopped = false;
    bool idleWhenStopped = false;
    std::thread stopper([&] {
        stopped = loop.stop(kWait);
        // Read on the same thread right after stop, so it shows the state at the moment stop
        // returned and not some time later.
        idleWhenStopped = !loop.isProcessing();
    });
    ASSERT_TRUE(Lumiq::Testing::WaitUntil([&] { return manager.stopRequested(); }));
    release.Open();
    stopper.join();

    EXPECT_TRUE(stopped);
    EXPECT_TRUE(idleWhenStopped);
    // A stop that arrives during the export does not turn the run into a cancelled one; it still
    // reports completion.
    EXPECT_THAT(out_.Lines(), ::testing::Contains(R"({"code":"processingComplete"})"));
    // The exact list rules out leftover temporary names next to the model and its copies.
    EXPECT_THAT(Lumiq::Testing::FileNames(model_.parent_path()),
                ElementsAre("model.mtl", "model.obj", "model.stl", "model.usdz"));
    EXPECT_THAT(StagingFolders(), IsEmpty());
}

TEST(LineReaderTest, AnOverlongLineIsSkippedToItsEnd) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // With a limit of 16 bytes, both 40-byte lines are too long and "short" fits. The last one has
    // no newline, so it ends with the input.
    std::string input = std::string(40, 'x') + "\nshort\n" + std::string(40, 'y');
    ASSERT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(fds[1]);
    LineReader reader(fds[0], 16);
    std::string line;
    EXPECT_EQ(reader.ReadLine(line), LineReader::Result::Overlong);
    EXPECT_EQ(reader.ReadLine(line), LineReader::Result::Line);
    EXPECT_EQ(line, "short");
    // An overlong line cut off by the end of input is reported once, and only the next call
    // returns End.
    EXPECT_EQ(reader.ReadLine(line), LineReader::Result::Overlong);
    EXPECT_EQ(reader.ReadLine(line), LineReader::Result::End);
    ::close(fds[0]);
}

TEST_F(CommandLoopTest, AnOverlongLineIsAnsweredWithParseInput) {
    // Returns true because an overlong line is an error of that line only; the loop goes on with
    // the next.
    EXPECT_TRUE(loop_->handleOverlongLine());
    EXPECT_THAT(out_.Lines(),
                ElementsAre(std::string(kParseInput) + "The input line is longer than 1048576 bytes.\"}"));
}

}  // namespace
}  // namespace Meshfold
