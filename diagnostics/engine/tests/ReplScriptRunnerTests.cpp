/*
 * Runs script files through DiagnosticsScriptRunner and checks two outputs: the messages printed
 * for the user and the answers captured from the log. The fixture writes a script into a temporary
 * folder and runs it on its own ReplRig, whose fake handlers answer with the error "echo". Table
 * cases cover which files are accepted and how their lines are read; single tests cover files that
 * cannot be read and a stop before or during a line. The last table tests the decoding and line
 * splitting beneath all this, without a rig.
 */
#include "diagnostics/engine/Repl/Dispatch/DiagnosticsScriptRunner.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "diagnostics/engine/Repl/Dispatch/ScriptText.hpp"
#include "diagnostics/engine/tests/ReplRig.hpp"
#include "testing/SocketFile.hpp"
#include "testing/TempDirectory.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::Diagnostics::Repl::Dispatch {
namespace {

using Diagnostics::DiagnosticsApiCapture;
using Lumiq::Coord::CancellationToken;

class ReplScriptRunnerTest : public ::testing::Test {
  protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        const auto path = folder_.Path() / name;
        // Binary mode keeps the bytes as given, which the line end and encoding cases need. The
        // stream is a temporary, so the file is flushed and closed before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    // "<id> <error code or ok>" per answer.
    std::vector<std::string> Answers() const {
        std::vector<std::string> answers;
        for (const auto& value : rig_.capture.ApiValues()) {
            // An answer without an error has no code, and the empty text becomes "ok". With the
            // rig's fakes, "echo" means that the request was handled, while other codes come from
            // the steps before a handler.
            const std::string code = DiagnosticsApiCapture::Text(value, {"error", "code"});
            answers.push_back(DiagnosticsApiCapture::Text(value, {"id"}) + " " +
                              (code.empty() ? "ok" : code));
        }
        return answers;
    }

    Lumiq::Testing::TempDirectory folder_;
    Repl::ReplRig rig_;
};

struct ScriptCase {
    const char* name;
    std::string fileName;  // "" for the folder itself
    std::string bytes;
    // The folder's name is not known until the test runs, hence the placeholder.
    std::string printed;  // "<path>" stands for the script's path
    std::vector<std::string> answers;
};

class ReplScriptTableTest : public ReplScriptRunnerTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ReplScriptTableTest, RunsOrRefusesTheScript) {
    const ScriptCase& c = GetParam();
    // With no file name, nothing is written and the folder itself is passed as the script.
    const std::string path = c.fileName.empty() ? folder_.Path().string() : Write(c.fileName, c.bytes);
    rig_.scriptRunner->RunAsync(path, CancellationToken::None());
    std::string printed = c.printed;
    // Searches from the start again after each replacement, so the real path must not contain
    // "<path>" itself, or the loop would not end.
    for (std::size_t at = printed.find("<path>"); at != std::string::npos; at = printed.find("<path>")) {
        printed.replace(at, 6, path);
    }
    EXPECT_EQ(rig_.output->Transcript(), printed);
    EXPECT_EQ(Answers(), c.answers);
}

// A std::string and not a literal, so that the table can append it to literals with +.
const std::string kFinished = "[repl] script finished.\n";

INSTANTIATE_TEST_SUITE_P(
    Scripts, ReplScriptTableTest,
    ::testing::Values(
        ScriptCase{
            "ExtensionInAnyCase", "a.JSONL", "{\"id\":\"j\",\"method\":\"ping\"}\n", kFinished, {"j echo"}},
        ScriptCase{"JsonExtensionRefused",
                   "a.json",
                   "{}",
                   "[repl] error: unsupported script extension '.json' (expected .jsonl or .repl)\n",
                   {}},
        ScriptCase{"NoDotRefused",
                   "script",
                   "ping",
                   "[repl] error: unsupported script extension '' (expected .jsonl or .repl)\n",
                   {}},
        ScriptCase{"FolderIsNotFound", "", "", "[repl] error: script not found: <path>\n", {}},
        ScriptCase{"EmptyScript", "e.repl", "", kFinished, {}},
        ScriptCase{"MetaCommandWarnedWithItsLineNumber",
                   "m.repl",
                   "# first\n\n:help\n  :raw on\nping\n",
                   "[repl] warning: meta-command ignored in script at line 3: :help\n"
                   "[repl] warning: meta-command ignored in script at line 4: :raw on\n" +
                       kFinished,
                   {"repl_1 echo"}},
        ScriptCase{"JsonlTakesCommandLinesAsJson",
                   "c.jsonl",
                   "ping\n   # indented comment\n// note\n",
                   kFinished,
                   {"unknown_1 invalid_json"}},
        ScriptCase{"ObjectOverLinesFailsInRepl",
                   "o.repl",
                   "{\n\"id\":\"a\",\n\"method\":\"ping\"\n}\n",
                   "[repl] error: unknown_method '{'\n"
                   "[repl] error: unexpected quote at column 6\n"
                   "[repl] error: unexpected quote at column 10\n"
                   "[repl] error: unknown_method '}'\n" +
                       kFinished,
                   {}},
        ScriptCase{"ObjectOverLinesFailsInJsonl",
                   "o.jsonl",
                   "{\n\"id\":\"a\",\n\"method\":\"ping\"\n}\n",
                   kFinished,
                   {"unknown_1 invalid_json", "unknown_1 invalid_json", "unknown_1 invalid_json",
                    "unknown_1 invalid_json"}},
        ScriptCase{"EveryIdlessLineIsUnknownOne",
                   "i.jsonl",
                   "{\"method\":\"ping\"}\n{\"method\":\"list_cameras\"}",
                   kFinished,
                   {"unknown_1 echo", "unknown_1 echo"}},
        ScriptCase{"ReplMixesCommandAndJsonLines",
                   "x.repl",
                   "select_camera 2\r\n{\"id\":\"j\",\"method\":\"ping\"}\rnope\n  ping  ",
                   "[repl] error: unknown_method 'nope'\n" + kFinished,
                   {"repl_1 echo", "j echo", "repl_2 echo"}},
        ScriptCase{"Utf16LittleEndianWithMarkAndCarriageReturns",
                   "u.repl",
                   std::string("\xFF\xFEp\0i\0n\0g\0\r\0g\0e\0t\0_\0b\0u\0i\0l\0d\0_\0i\0n\0f\0o\0\r\0", 40),
                   kFinished,
                   {"repl_1 echo", "repl_2 echo"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplScriptRunnerTest, UnreadableScriptIsReportedAndTheRunReturns) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads any file";
    }
    const std::string path = Write("locked.repl", "ping\n");
    // Takes away the owner's right to read as well, so the file exists and passes the extension
    // check but fails to open.
    std::filesystem::permissions(path, std::filesystem::perms::none);
    EXPECT_NO_THROW(rig_.scriptRunner->RunAsync(path, CancellationToken::None()));
    EXPECT_EQ(rig_.output->Transcript(),
              "[repl] error: cannot read script: " + path + ": Permission denied\n");
    EXPECT_TRUE(Answers().empty());
}

// Root reads files of mode 000, but no one opens a socket as a file.
TEST_F(ReplScriptRunnerTest, ScriptThatCannotBeOpenedIsReportedAndTheRunReturns) {
    const std::string path = (folder_.Path() / "socket.repl").string();
    // Has to live until the run is over, so that the path still names a socket when the runner
    // tries it. Opening a socket as a file fails with ENXIO, whose text ends the expected message.
    const Lumiq::Testing::SocketFile socket(path);
    EXPECT_NO_THROW(rig_.scriptRunner->RunAsync(path, CancellationToken::None()));
    EXPECT_EQ(rig_.output->Transcript(),
              "[repl] error: cannot read script: " + path + ": No such device or address\n");
}

// A FIFO would hold the open (and the read) up until some writer came, and the stop with it.
TEST_F(ReplScriptRunnerTest, FifoAsScriptIsReportedAtOnceAndTheRunReturns) {
    const std::string path = (folder_.Path() / "pipe.repl").string();
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Runs on another thread so that a blocked open fails the test after a bounded wait instead of
    // hanging it.
    auto running =
        std::async(std::launch::async, [&] { rig_.scriptRunner->RunAsync(path, CancellationToken::None()); });
    if (running.wait_for(Lumiq::Testing::kWaitBound) != std::future_status::ready) {
        // Opening the write end releases a reader stuck in its open, and closing it gives that
        // reader an end of file. O_NONBLOCK keeps this thread from getting stuck in turn if no
        // reader is there.
        ADD_FAILURE() << "the run is blocked on the FIFO; a writer end lets it go on";
        ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
    }
    // Waits for the run to end before the output is read, and rethrows an exception that escaped
    // from it.
    running.get();
    EXPECT_EQ(rig_.output->Transcript(),
              "[repl] error: cannot read script: " + path + ": not a regular file\n");
    EXPECT_TRUE(Answers().empty());
}

TEST_F(ReplScriptRunnerTest, PathWithNulIsNotFoundRatherThanCut) {
    // The file a.repl does exist, and a C call given this path would stop at the NUL and open it.
    // The explicit length 3 is needed to keep the NUL in the string. The expected message is "not
    // found", not a refusal of the extension ".x".
    const std::string path = Write("a.repl", "ping\n") + std::string("\0.x", 3);
    rig_.scriptRunner->RunAsync(path, CancellationToken::None());
    EXPECT_EQ(rig_.output->Transcript(), "[repl] error: script not found: " + path + "\n");
    EXPECT_TRUE(Answers().empty());
}

TEST_F(ReplScriptRunnerTest, IdsContinueAcrossPromptAndScripts) {
    // The middle line is rejected because x is no number for index, and it takes no id. The
    // script's two pings thus become repl_2 and repl_3 between the prompt's repl_1 and repl_4, and
    // four commands are counted.
    const std::string script = Write("ids.repl", "ping\nselect_camera x\nping\n");
    rig_.router->RouteAsync("ping", CancellationToken::None());
    rig_.router->RouteAsync(":script " + script, CancellationToken::None());
    rig_.router->RouteAsync("ping", CancellationToken::None());
    EXPECT_EQ(Answers(),
              (std::vector<std::string>{"repl_1 echo", "repl_2 echo", "repl_3 echo", "repl_4 echo"}));
    EXPECT_EQ(rig_.state->CommandsRun(), 4);
    EXPECT_TRUE(rig_.state->History().empty());  // the history is the prompt loop's
}

TEST_F(ReplScriptRunnerTest, StopBeforeALineEndsTheRunNormally) {
    const std::string script = Write("stop.jsonl", "{\"id\":\"a\",\"method\":\"ping\"}\n");
    Lumiq::Coord::CancellationTokenSource stop;
    // Cancelled before the run starts, so not even the first line is handled. The run still
    // returns without throwing and prints its finished line, unlike a stop in the middle of a
    // dispatch.
    stop.Cancel();
    rig_.scriptRunner->RunAsync(script, stop.Token());
    EXPECT_EQ(rig_.output->Transcript(), kFinished);
    EXPECT_TRUE(Answers().empty());
}

// The stop arrives while the first line's request is being handled: the cancellation reaches the caller,
// the second line is never read and no finished line is written; the interrupted request still counts.
TEST_F(ReplScriptRunnerTest, StopWhileALineIsDispatchedEndsTheRunWithACancellation) {
    Lumiq::Coord::CancellationTokenSource stop;
    int handled = 0;
    // The handler captures stop and handled by reference, so both are declared before the rig and
    // outlive it. It cancels the source itself, which places the stop exactly within the first
    // dispatch. Throwing through the token it was given also proves that the run's token reaches
    // the handler.
    Repl::ReplRig rig(Repl::TwelveMethodHandlers([&](const Contracts::Requests::DiagnosticsApiRequest&,
                                                     Protocol::IDiagnosticsResponseWriter&,
                                                     const CancellationToken& token) {
        ++handled;
        stop.Cancel();
        token.ThrowIfCancellationRequested();
    }));
    const std::string script = Write("stop.repl", "ping\nping\n");
    EXPECT_THROW(rig.scriptRunner->RunAsync(script, stop.Token()), Lumiq::Coord::OperationCanceledException);
    // A count of 2 would mean that the runner had swallowed the cancellation and gone on to the
    // second ping.
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(rig.output->Transcript(), "");
    EXPECT_EQ(rig.state->CommandsRun(), 1);
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    // Lines come without their ends, in UTF-8 whatever the encoding of the bytes.
    std::vector<std::string> lines;
};

class ScriptTextDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ScriptTextDecodeTest, GivesTheLinesAsUtf8) {
    // Decoding comes first, since line ends can be found reliably only once the text is UTF-8; in
    // UTF-16 a line feed is two bytes.
    EXPECT_EQ(ScriptText::SplitLines(ScriptText::Decode(GetParam().bytes)), GetParam().lines);
}

// The UTF-32 little-endian mark FF FE 00 00 begins with the UTF-16 one, so it must be tried first.
// A broken sequence becomes U+FFFD (EF BF BD): in the last case D800 has no partner and the single
// byte "x" is half a unit, which leaves a replacement on both sides of "h". Texts with NULs carry
// their length, as a literal would end at the first one. The literals before "b" are split because
// b is a hex digit and would join the escape.
INSTANTIATE_TEST_SUITE_P(
    Encodings, ScriptTextDecodeTest,
    ::testing::Values(DecodeCase{"PlainUtf8AllLineEnds", "a\nb\r\nc\rd", {"a", "b", "c", "d"}},
                      DecodeCase{"EmptyLinesKeptLastEndOptional", "\n\nx\n", {"", "", "x"}},
                      DecodeCase{"Utf8MarkDropped", "\xEF\xBB\xBF\xC3\xA9", {"\xC3\xA9"}},
                      DecodeCase{"InvalidUtf8IsReplaced",
                                 "a\xFF"
                                 "b",
                                 {"a\xEF\xBF\xBD"
                                  "b"}},
                      DecodeCase{"Utf16BigEndian", std::string("\xFE\xFF\0h\0i\0\n\0x", 10), {"hi", "x"}},
                      DecodeCase{"Utf32LittleEndianBeforeUtf16",
                                 std::string("\xFF\xFE\0\0h\0\0\0\x00\xF6\x01\0", 12),
                                 {"h\xF0\x9F\x98\x80"}},
                      DecodeCase{"Utf32BigEndian", std::string("\0\0\xFE\xFF\0\0\0h", 8), {"h"}},
                      DecodeCase{"Utf16LoneSurrogateAndOddByteReplaced",
                                 std::string("\xFF\xFE\x00\xD8h\0x", 7),
                                 {"\xEF\xBF\xBDh\xEF\xBF\xBD"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Repl::Dispatch
