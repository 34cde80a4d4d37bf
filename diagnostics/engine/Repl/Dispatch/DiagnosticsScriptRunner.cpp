/*
 * Tests a script's path, extension and readability in that order, then turns its lines into
 * requests and dispatches them. A failed test prints one error line and returns before any request
 * has run. The extension picks one of two loops with a common shape: look at the token, skip
 * ignorable lines, read a request, dispatch it. The lines are all held in memory before the first
 * dispatch, so a change to the file during the run has no effect on it.
 */
#include "diagnostics/engine/Repl/Dispatch/DiagnosticsScriptRunner.hpp"

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "base/text/AsciiCase.hpp"
#include "base/text/UnicodeWhiteSpace.hpp"
#include "diagnostics/engine/Repl/Dispatch/ReplRequestLine.hpp"
#include "diagnostics/engine/Repl/Dispatch/ScriptText.hpp"
#include "diagnostics/engine/Repl/ReplLineClassifier.hpp"

namespace Lumiqhost::Diagnostics::Repl::Dispatch {

namespace {

// From the file name's last "." on, lower-cased; empty without a dot or with the dot last.
std::string LowerCaseExtension(const std::string& path) {
    // Folders are cut off first so that their dots do not count: "/a.b/run" has no extension,
    // while "x/Run.JSONL" gives ".jsonl".
    const std::string name = std::filesystem::path(path).filename().string();
    const std::size_t dot = name.find_last_of('.');
    // A leading dot does count, unlike in std::filesystem's extension(): a file named just ".repl"
    // yields ".repl". A name such as "run." yields the empty string.
    if (dot == std::string::npos || dot + 1 == name.size()) {
        return "";
    }
    return Lumiq::Text::ToLowerAscii(std::string_view(name).substr(dot));
}

bool IsFile(const std::string& path) {
    if (path.find('\0') != std::string::npos) {
        return false;  // the system would see only the text before the NUL: some other file
    }
    // The error_code form reports a failed lookup, such as a folder without access, as a value and
    // not as an exception; the caller then sees it as no file.
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // Pipes and devices pass this test, so they are turned down later by the read and get its
    // message, not "script not found".
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

}  // namespace

DiagnosticsScriptRunner::DiagnosticsScriptRunner(std::shared_ptr<ReplDispatchExecutor> dispatch,
                                                 std::shared_ptr<JsonLineReader> jsonLineReader,
                                                 std::shared_ptr<Parsing::ReplCommandParser> parser,
                                                 std::shared_ptr<Output::IReplOutput> output)
    : dispatch_(std::move(dispatch)),
      jsonLineReader_(std::move(jsonLineReader)),
      parser_(std::move(parser)),
      output_(std::move(output)) {
    if (!dispatch_ || !jsonLineReader_ || !parser_ || !output_) {
        throw std::invalid_argument(
            "DiagnosticsScriptRunner needs the dispatch executor, the JSON line reader, the parser and the "
            "output.");
    }
}

void DiagnosticsScriptRunner::RunAsync(const std::string& path,
                                       const Lumiq::Coord::CancellationToken& token) {
    // Comes before the extension test, so a missing "a.txt" is reported as not found and not as
    // unsupported.
    if (!IsFile(path)) {
        output_->WriteLine("[repl] error: script not found: " + path);
        return;
    }
    const std::string extension = LowerCaseExtension(path);
    if (extension != ".jsonl" && extension != ".repl") {
        output_->WriteLine("[repl] error: unsupported script extension '" + extension +
                           "' (expected .jsonl or .repl)");
        return;
    }
    std::vector<std::string> lines;
    try {
        lines = ScriptText::ReadLines(path);
    } catch (const ScriptReadException& e) {
        output_->WriteLine("[repl] error: cannot read script: " + path + ": " + e.what());
        return;
    }
    if (extension == ".jsonl") {
        RunJsonlAsync(lines, token);
    } else {
        RunReplAsync(lines, token);
    }
    output_->WriteLine("[repl] script finished.");
}

void DiagnosticsScriptRunner::RunJsonlAsync(const std::vector<std::string>& lines,
                                            const Lumiq::Coord::CancellationToken& token) {
    for (const std::string& line : lines) {
        // Looked at between lines, so a stop takes effect before the next request even if the last
        // dispatch ended normally.
        if (token.IsCancellationRequested()) {
            return;
        }
        // Trailing white space never changes whether a line is blank or a comment, so the trimmed form
        // decides; the line itself is read as it is.
        if (ReplLineClassifier::IsIgnorable(Lumiq::Text::TrimUnicodeWhiteSpace(line))) {
            continue;
        }
        // No request means the reader has already dealt with the line, so the loop simply moves
        // on.
        if (const auto request = jsonLineReader_->ReadAsync(line, token)) {
            dispatch_->DispatchAsync(*request, token);
        }
    }
}

void DiagnosticsScriptRunner::RunReplAsync(const std::vector<std::string>& lines,
                                           const Lumiq::Coord::CancellationToken& token) {
    std::size_t lineNumber = 0;
    for (const std::string& line : lines) {
        if (token.IsCancellationRequested()) {
            return;
        }
        ++lineNumber;
        const std::string_view trimmed = Lumiq::Text::TrimUnicodeWhiteSpace(line);
        if (ReplLineClassifier::IsIgnorable(trimmed)) {
            continue;
        }
        // Has to come before the request is read, or a meta command would be taken for a request
        // line.
        if (trimmed.starts_with(':')) {
            output_->WriteLine("[repl] warning: meta-command ignored in script at line " +
                               std::to_string(lineNumber) + ": " + std::string(trimmed));
            continue;
        }
        // Both readers go in because a line here may be JSON or a typed command; the untrimmed
        // line is passed along with the trimmed one.
        if (const auto request = ReplRequestLine::Read(*jsonLineReader_, *parser_, line, trimmed, token)) {
            dispatch_->DispatchAsync(*request, token);
        }
    }
}

}  // namespace Lumiqhost::Diagnostics::Repl::Dispatch
