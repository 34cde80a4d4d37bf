/*
 * Splits a ":" line into a command word and a trimmed argument and runs the matching branch, most
 * of which read or change state shared with the rest of the REPL. The raw switch is written to
 * ReplState, while status and history are read back from it. Help is built from the command
 * catalogue, in full or for one method, and a script path is handed with the cancellation token to
 * the script runner. Wrong input is answered with a line of output rather than an exception, so
 * the prompt can go on.
 */
#include "diagnostics/engine/Repl/MetaCommandExecutor.hpp"

#include <cstddef>
#include <stdexcept>
#include <utility>

#include "base/text/AsciiCase.hpp"
#include "base/text/UnicodeWhiteSpace.hpp"
#include "base/text/VisibleControls.hpp"
#include "diagnostics/engine/Repl/Parsing/ReplText.hpp"

namespace Lumiqhost::Diagnostics::Repl {

namespace {

// Widths of the name columns in the help, in UTF-16 units. A longer name is not cut; it pushes
// what follows to the right.
constexpr std::size_t kHelpMethodField = 28;
constexpr std::size_t kHelpParameterField = 20;

// `text` padded on the right with blanks to `width` UTF-16 units; a longer text stays whole.
std::string PadRight(std::string_view text, std::size_t width) {
    std::string padded(text);
    // Counted in UTF-16 units, not bytes: "é" is two bytes but one unit, so a width of 20 adds 19
    // blanks.
    const std::size_t length = Parsing::Utf16Length(text);
    if (length < width) {
        padded.append(width - length, ' ');
    }
    return padded;
}

// Counts bytes, which equals characters for the decimal numbers PrintHistory passes.
std::string PadLeft(const std::string& text, std::size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// A missing schema and an empty one both mean no parameters. Callers dereference `Schema` only
// after this has returned true.
bool HasParameters(const Parsing::MethodEntry& entry) {
    return entry.Schema && !entry.Schema->empty();
}

}  // namespace

MetaCommandExecutor::MetaCommandExecutor(
    std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> lifetime, std::shared_ptr<ReplState> state,
    std::shared_ptr<const Parsing::ReplCommandCatalog> catalog,
    std::shared_ptr<const Services::DiagnosticsCameraState> cameraState,
    std::shared_ptr<const Configuration::LumiqServerConfiguration> settings,
    std::shared_ptr<Dispatch::DiagnosticsScriptRunner> scriptRunner,
    std::shared_ptr<Output::IReplOutput> output, ClearScreen clearScreen)
    : lifetime_(std::move(lifetime)),
      state_(std::move(state)),
      catalog_(std::move(catalog)),
      cameraState_(std::move(cameraState)),
      settings_(std::move(settings)),
      scriptRunner_(std::move(scriptRunner)),
      output_(std::move(output)),
      clearScreen_(std::move(clearScreen)) {
    // The members are tested, since the parameters have been moved from. An empty `clearScreen_`
    // is refused here too; calling it at ":clear" would throw std::bad_function_call.
    if (!lifetime_ || !state_ || !catalog_ || !cameraState_ || !settings_ || !scriptRunner_ || !output_ ||
        !clearScreen_) {
        throw std::invalid_argument("MetaCommandExecutor needs all of its services.");
    }
}

void MetaCommandExecutor::ExecuteAsync(std::string_view line, const Lumiq::Coord::CancellationToken& token) {
    // Only a blank ends the command word. Without one, `space` is npos and the whole line is the
    // command, so ":raw" followed by a tab and "on" is an unknown command. For ":script  a.repl"
    // `space` is 7, and the trim removes the second blank from the argument.
    const std::size_t space = line.find(' ');
    const std::string_view command = line.substr(0, space);
    const std::string_view argument = space == std::string_view::npos
                                          ? std::string_view()
                                          : Lumiq::Text::TrimUnicodeWhiteSpace(line.substr(space + 1));
    if (command == ":help") {
        PrintHelp(argument);
    } else if (command == ":status") {
        PrintStatus();
    } else if (command == ":raw") {
        SetRaw(argument);
    } else if (command == ":history") {
        PrintHistory();
    } else if (command == ":clear") {
        clearScreen_();
    } else if (command == ":script") {
        RunScriptAsync(argument, token);
    } else if (command == ":quit" || command == ":exit") {
        lifetime_->StopApplication();
    } else {
        // The word is echoed with its control characters made visible, so an escape sequence in
        // the input does not act on the terminal.
        output_->WriteLine("[repl] error: unknown meta-command '" +
                           Lumiq::Text::WithVisibleControls(command) + "'");
    }
}

void MetaCommandExecutor::SetRaw(std::string_view argument) {
    // The argument ignores ASCII case, so ":raw ON" works, while the command words themselves must
    // match exactly. An empty or other word leaves the setting as it was.
    const std::string word = Lumiq::Text::ToLowerAscii(Lumiq::Text::TrimUnicodeWhiteSpace(argument));
    if (word == "on") {
        state_->SetRawOutput(true);
        output_->WriteLine("[repl] raw output ON");
    } else if (word == "off") {
        state_->SetRawOutput(false);
        output_->WriteLine("[repl] raw output OFF");
    } else {
        output_->WriteLine("[repl] error: :raw expects 'on' or 'off'");
    }
}

void MetaCommandExecutor::PrintHelp(std::string_view argument) {
    if (!argument.empty()) {
        PrintMethodHelp(argument);
        return;
    }
    for (const Parsing::CategoryGroup& group : catalog_->Groups()) {
        output_->WriteLine(group.Name + ":");
        for (const Parsing::MethodEntry& entry : group.Methods) {
            // A method without parameters is printed bare, which avoids trailing padding and a
            // dereference of an absent schema.
            if (!HasParameters(entry)) {
                output_->WriteLine("  " + entry.Method);
                continue;
            }
            // Two blanks, the 28-unit name field and one blank put the first "name=type" after 31
            // characters: a name of 10 letters gets 18 blanks of padding. Further pairs are set
            // apart by two blanks.
            std::string line = "  " + PadRight(entry.Method, kHelpMethodField) + " ";
            bool first = true;
            for (const auto& [name, type] : *entry.Schema) {
                line += (first ? "" : "  ") + name + "=" + type;
                first = false;
            }
            output_->WriteLine(line);
        }
        output_->WriteLine();
    }
    output_->WriteLine("Meta-commands:");
    output_->WriteLine("  :help [<method>]   Show this list (or schema for one method)");
    output_->WriteLine("  :status            Active camera, last dispatch, raw state");
    output_->WriteLine("  :raw on|off        Toggle raw vs pretty output");
    output_->WriteLine("  :history           Show command history this session");
    output_->WriteLine("  :clear             Clear the terminal");
    output_->WriteLine("  :quit / :exit      Exit the REPL");
    output_->WriteLine();
    output_->WriteLine("Raw JSON requests are also accepted, e.g.");
    output_->WriteLine("  {\"id\":\"r1\",\"method\":\"ping\"}");
}

void MetaCommandExecutor::PrintMethodHelp(std::string_view method) {
    // The whole argument is the name, so ":help ping x" looks for "ping x". The index gives the
    // category and FindMethod the entry; both must be found before either is dereferenced below.
    const auto group = catalog_->MethodsByName().find(method);
    const Parsing::MethodEntry* entry = catalog_->FindMethod(method);
    if (group == catalog_->MethodsByName().end() || entry == nullptr) {
        output_->WriteLine("(no such method: '" + std::string(method) + "')");
        return;
    }
    output_->WriteLine("Category: " + group->second->Name);
    if (!HasParameters(*entry)) {
        output_->WriteLine("  " + entry->Method + "  (no parameters)");
        return;
    }
    output_->WriteLine("  " + entry->Method);
    for (const auto& [name, type] : *entry->Schema) {
        output_->WriteLine("    " + PadRight(name, kHelpParameterField) + " " + type);
    }
}

void MetaCommandExecutor::PrintStatus() {
    // A camera without a description or port is still listed, with nothing between the quotes.
    if (const auto camera = cameraState_->GetActiveCamera()) {
        output_->WriteLine(Lumiq::Text::WithVisibleControls(
            "Active camera: index=" + std::to_string(cameraState_->ActiveCameraIndex()) + " model=\"" +
            camera->CameraDescription().value_or("") + "\" port=\"" + camera->CameraPort().value_or("") +
            "\""));
    } else {
        output_->WriteLine("Active camera: none");
    }
    // Id, method and time are taken from one returned record, so they come from the same read of
    // the state. An absent id means there is no dispatch to show.
    const ReplState::LastDispatch last = state_->GetLastDispatch();
    if (last.Id) {
        output_->WriteLine(Lumiq::Text::WithVisibleControls(
            "Last dispatch: id=" + *last.Id + " method=" + last.Method.value_or("") +
            " elapsed=" + std::to_string(last.ElapsedMs) + "ms"));
    } else {
        output_->WriteLine("Last dispatch: (none)");
    }
    // The labels of these last three lines are filled to 15 characters so that their values line
    // up. The std::string is needed because two character pointers cannot be added.
    output_->WriteLine(std::string("Raw output:    ") + (state_->RawOutput() ? "on" : "off"));
    output_->WriteLine("Commands run:  " + std::to_string(state_->CommandsRun()));
    output_->WriteLine(
        Lumiq::Text::WithVisibleControls("Script path:   " + settings_->ScriptPath().value_or("(none)")));
}

void MetaCommandExecutor::PrintHistory() {
    // The loop works on this local list, so its size and entries stay fixed while it prints.
    const std::vector<std::string> history = state_->History();
    if (history.empty()) {
        output_->WriteLine("(history is empty)");
        return;
    }
    for (std::size_t i = 0; i < history.size(); ++i) {
        // Numbers start at 1 and are right-aligned to four places: entry 7 gets three blanks
        // before it, and entry 10000 moves its line one place to the right.
        output_->WriteLine("  " + PadLeft(std::to_string(i + 1), 4) + "  " +
                           Lumiq::Text::WithVisibleControls(history[i]));
    }
}

void MetaCommandExecutor::RunScriptAsync(std::string_view argument,
                                         const Lumiq::Coord::CancellationToken& token) {
    std::string_view path = Lumiq::Text::TrimUnicodeWhiteSpace(argument);
    if (path.empty()) {
        output_->WriteLine("[repl] error: :script requires a path argument");
        return;
    }
    // One matching pair of quotes is removed: a 14-character argument "my file.repl" with its
    // quotes becomes the 12 characters between them. The size test comes first because a lone
    // quote is both front and back, and its size minus 2 would wrap around. Unequal quotes stay
    // part of the path, as do blanks inside the quotes.
    if (path.size() >= 2 &&
        ((path.front() == '"' && path.back() == '"') || (path.front() == '\'' && path.back() == '\''))) {
        path = path.substr(1, path.size() - 2);
    }
    // `path` is only a view into the caller's line, so the runner is given a string of its own.
    scriptRunner_->RunAsync(std::string(path), token);
}

}  // namespace Lumiqhost::Diagnostics::Repl
