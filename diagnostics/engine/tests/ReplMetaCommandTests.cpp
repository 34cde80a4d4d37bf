/*
 * Runs the REPL's meta commands against a ReplRig and compares what they print and what they
 * change: raw output, the request to stop, the screen. Most tests hand a line straight to the meta
 * command executor; those that need earlier requests send them through the line router first, so
 * that the shared state has something to report. The last test leaves meta commands aside and
 * follows a repeated parameter from the typed line to a handler.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/coord/CancellationToken.hpp"
#include "diagnostics/contract/json/DiagnosticsJsonContext.hpp"
#include "diagnostics/contract/requests/SelectCameraRequest.hpp"
#include "diagnostics/engine/tests/ReplRig.hpp"
#include "testing/TextFiles.hpp"

namespace Lumiqhost::Diagnostics::Repl {
namespace {

using Lumiq::Coord::CancellationToken;

class ReplMetaCommandTest : public ::testing::Test {
  protected:
    // What one meta command prints.
    std::string Run(const std::string& line) {
        // Drops what earlier commands printed, so the transcript returned belongs to this line
        // alone.
        rig_.output->Clear();
        rig_.metaCommands->ExecuteAsync(line, CancellationToken::None());
        return rig_.output->Transcript();
    }

    Repl::ReplRig rig_;
};

struct MetaCase {
    const char* name;
    std::string line;
    std::string printed;
    // Raw output is off in a new rig, so false means "unchanged or switched off" and the printed
    // text has to tell the two apart.
    bool rawAfter;
};

class ReplMetaCommandTableTest : public ReplMetaCommandTest,
                                 public ::testing::WithParamInterface<MetaCase> {};

TEST_P(ReplMetaCommandTableTest, PrintsItsLinesAndSetsRawOutput) {
    EXPECT_EQ(Run(GetParam().line), GetParam().printed);
    EXPECT_EQ(rig_.state->RawOutput(), GetParam().rawAfter);
    // None of the table's lines may stop the host, not even ":QUIT", which differs from the real
    // word by its case.
    EXPECT_FALSE(rig_.lifetime->StopRequested().IsCancellationRequested());
}

// The command word ends at the first blank, so ": raw on" is the unknown word ":". Command words
// and method names match by exact case, while the argument of :raw is lower-cased first: ":raw ON"
// works, ":help Ping" finds nothing. A script path loses its quotes or apostrophes when they come
// as a pair; a single quote has no partner and stays as the path itself.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReplMetaCommandTableTest,
    ::testing::Values(
        MetaCase{"WordsAreCaseSensitive", ":QUIT", "[repl] error: unknown meta-command ':QUIT'\n", false},
        MetaCase{"LoneColonIsTheWord", ": raw on", "[repl] error: unknown meta-command ':'\n", false},
        MetaCase{"UnknownWordShownWithControlsEscaped", ":q\x1B[2J\x07",
                 "[repl] error: unknown meta-command ':q\\u001B[2J\\u0007'\n", false},
        MetaCase{"RawWithoutArgument", ":raw", "[repl] error: :raw expects 'on' or 'off'\n", false},
        MetaCase{"RawOtherWord", ":raw yes", "[repl] error: :raw expects 'on' or 'off'\n", false},
        MetaCase{"RawArgumentIsLowerCased", ":raw ON", "[repl] raw output ON\n", true},
        MetaCase{"RawOffAfterBlanks", ":raw    off ", "[repl] raw output OFF\n", false},
        MetaCase{"HelpForOneMethod", ":help ping", "Category: Meta\n  ping  (no parameters)\n", false},
        MetaCase{"HelpForMethodWithParameters", ":help select_camera",
                 "Category: Camera\n  select_camera\n    index                int?\n    port                 "
                 "string?\n"
                 "    model                string?\n",
                 false},
        MetaCase{"HelpMatchesExactly", ":help Ping", "(no such method: 'Ping')\n", false},
        MetaCase{"ScriptWithoutPath", ":script", "[repl] error: :script requires a path argument\n", false},
        MetaCase{"ScriptWithBlanksOnly", ":script    ", "[repl] error: :script requires a path argument\n",
                 false},
        MetaCase{"ScriptPathInQuotes", ":script \"/no such/dir/a.repl\"",
                 "[repl] error: script not found: /no such/dir/a.repl\n", false},
        MetaCase{"ScriptPathInApostrophes", ":script '/no such/b.jsonl'",
                 "[repl] error: script not found: /no such/b.jsonl\n", false},
        MetaCase{"ScriptPathOfOneQuote", ":script \"", "[repl] error: script not found: \"\n", false},
        MetaCase{"EmptyHistory", ":history", "(history is empty)\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplMetaCommandTest, FullHelpListsTheCatalogueThenTheMetaCommands) {
    const std::filesystem::path golden = std::filesystem::path(LUMIQ_REPL_TEST_DATA_DIR) / "repl-help.txt";
    const std::string help = Run(":help");
    EXPECT_EQ(help, Lumiq::Testing::ReadText(golden));
    // Checks the column layout apart from the golden file: the 13 letters of select_camera and 15
    // blanks fill 28 columns, then one more blank precedes the parameters.
    EXPECT_NE(
        help.find("  select_camera" + std::string(15, ' ') + " index=int?  port=string?  model=string?\n"),
        std::string::npos);
}

TEST_F(ReplMetaCommandTest, StatusBeforeAnyDispatch) {
    EXPECT_EQ(Run(":status"),
              "Active camera: none\n"
              "Last dispatch: (none)\n"
              "Raw output:    off\n"
              "Commands run:  0\n"
              "Script path:   (none)\n");
}

// Of the six lines, ping and j1 are counted. ":raw on" is a meta command, "select_camera x" fails
// in the parser because index takes a number, and the comment is skipped. The object j2 has no
// method: it is answered, as the ids at the end show, but never dispatched, so j1 stays the last
// dispatch.
TEST_F(ReplMetaCommandTest, StatusCountsDispatchedRequestsOnly) {
    rig_.router->RouteAsync("ping", CancellationToken::None());
    rig_.clock.Advance(std::chrono::milliseconds(42));  // only a dispatch in progress measures time
    rig_.router->RouteAsync(":raw on", CancellationToken::None());
    rig_.router->RouteAsync("select_camera x", CancellationToken::None());
    rig_.router->RouteAsync("# a comment", CancellationToken::None());
    rig_.router->RouteAsync("{\"id\":\"j1\",\"method\":\"list_cameras\"}", CancellationToken::None());
    rig_.router->RouteAsync("{\"id\":\"j2\"}", CancellationToken::None());
    const std::string status = Run(":status");
    EXPECT_NE(status.find("Last dispatch: id=j1 method=list_cameras elapsed=0ms\n"), std::string::npos)
        << status;
    EXPECT_NE(status.find("Raw output:    on\n"), std::string::npos) << status;
    EXPECT_NE(status.find("Commands run:  2\n"), std::string::npos) << status;
    EXPECT_EQ(rig_.AnswerIds(), (std::vector<std::string>{"repl_1", "j1", "j2"}));
}

TEST_F(ReplMetaCommandTest, StatusShowsAnEmptyScriptPathAsNothing) {
    // An empty path differs from no path at all, which the status shows as "(none)".
    Repl::ReplRig rig(Repl::TwelveMethodHandlers(), std::string());
    rig.metaCommands->ExecuteAsync(":status", CancellationToken::None());
    EXPECT_EQ(rig.output->Lines().back(), "Script path:   ");
}

// A request id, a script path and a typed line are outside text: shown with their control characters
// escaped, so none of them can drive the terminal.
TEST(ReplMetaCommandEscapeTest, StatusAndHistoryShowControlCharactersEscaped) {
    Repl::ReplRig rig(Repl::TwelveMethodHandlers(&Repl::ReplRig::Echo), std::string("s\x1B[2J.repl"));
    rig.router->RouteAsync("{\"id\":\"e\\u001b[31mX\",\"method\":\"ping\"}", CancellationToken::None());
    // Added by hand, since routing a line does not record it in the history.
    rig.state->AddHistory("ping \x1B]0;title\x07");
    rig.output->Clear();
    rig.metaCommands->ExecuteAsync(":status", CancellationToken::None());
    rig.metaCommands->ExecuteAsync(":history", CancellationToken::None());
    const std::vector<std::string> printed = rig.output->Lines();

    // Five status lines come first and one history line last, which fixes the indexes used below.
    ASSERT_EQ(printed.size(), 6u);
    EXPECT_EQ(printed[1], "Last dispatch: id=e\\u001B[31mX method=ping elapsed=0ms");
    EXPECT_EQ(printed[4], "Script path:   s\\u001B[2J.repl");
    EXPECT_EQ(printed[5], "     1  ping \\u001B]0;title\\u0007");
}

TEST_F(ReplMetaCommandTest, HistoryNumbersTheKeptLines) {
    for (int i = 1; i <= 501; ++i) {
        rig_.state->AddHistory("line " + std::to_string(i));
    }
    Run(":history");
    const std::vector<std::string> printed = rig_.output->Lines();
    ASSERT_EQ(printed.size(), 500u);
    EXPECT_EQ(printed.front(), "     1  line 2");
    EXPECT_EQ(printed[8], "     9  line 10");
    EXPECT_EQ(printed.back(), "   500  line 501");
}

TEST_F(ReplMetaCommandTest, QuitWithArgumentAndExitAskTheHostToStop) {
    EXPECT_EQ(Run(":quit now"), "");
    EXPECT_TRUE(rig_.lifetime->StopRequested().IsCancellationRequested());
    // Needs a rig of its own, because the first one's lifetime has already been asked to stop and
    // would pass whatever :exit did.
    Repl::ReplRig other;
    other.metaCommands->ExecuteAsync(":exit", CancellationToken::None());
    EXPECT_TRUE(other.lifetime->StopRequested().IsCancellationRequested());
}

TEST_F(ReplMetaCommandTest, ClearUsesTheScreenFunctionAndPrintsNothing) {
    EXPECT_EQ(Run(":clear"), "");
    // The rig passes a function that counts its calls in place of one that clears a real screen.
    EXPECT_EQ(rig_.screenClears.load(), 1);
}

// A parameter given twice reaches a handler that reads the parameters with the codec as its last value.
TEST(ReplDispatchTest, ParameterGivenTwiceReadsAsTheLastOne) {
    std::vector<std::optional<std::int32_t>> indexes;
    auto handlers = Repl::TwelveMethodHandlers();
    // Takes the place of the fake select_camera. The position must be that method's own in the
    // list, or the rig would hold select_camera twice. The replacement has to happen before the
    // rig is built, as the dispatcher and the catalogue are made from the list during
    // construction.
    handlers[2] = Repl::MakeHandler(
        "select_camera", "Lumiqhost.Diagnostics.Features.Camera",
        Repl::Schema{{"index", "int?"}, {"port", "string?"}, {"model", "string?"}},
        [&indexes](const Contracts::Requests::DiagnosticsApiRequest& request,
                   Protocol::IDiagnosticsResponseWriter&, const CancellationToken&) {
            const auto parameters =
                Contracts::Json::DiagnosticsJsonContext::Default()
                    .Deserialize<Contracts::Requests::SelectCameraRequest>(request.Parameters()->Value());
            indexes.push_back(parameters.Index());
        });
    Repl::ReplRig rig(handlers);
    // The bare 1 fills the first parameter, index, and index=0 then gives it again, so the handler
    // reads 0. In the next line both values are named, with another parameter between them, and
    // the later 1 wins over 2.
    rig.router->RouteAsync("select_camera 1 index=0", CancellationToken::None());
    rig.router->RouteAsync("select_camera index=2 port=usb1 index=1", CancellationToken::None());
    EXPECT_EQ(indexes, (std::vector<std::optional<std::int32_t>>{0, 1}));
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Repl
