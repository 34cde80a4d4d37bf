// Feeds arbitrary bytes as one entered REPL line, over a catalogue of the twelve diagnostics methods
// with their schemas (the REPL tests' stand-in handlers, which never run here), routed as the REPL
// routes it: trimmed, blank and comment lines and ":" meta commands left out (the meta commands run
// REPL work), "{...}" to the JSON line reader, every other line to the command parser. Nothing may
// throw. Checked:
//   - a command line gives a request and prints nothing, or gives none and prints exactly one line,
//     "[repl] error: " and valid UTF-8 without control characters;
//   - its request's method is in the catalogue, its id is "repl_" + the running number, and it has one
//     parameter member per argument token, in token order: a named token's name, a schema name, and a
//     value of the schema's kind (int: a 32-bit integer, bool: a boolean, else the token's text);
//   - the tokens, written back as a line (unquoted words as they are, every other value in double
//     quotes with backslash and quote escaped), tokenize to the same tokens;
//   - a JSON line gives a request with an id and a method and answers nothing, or gives none and is
//     answered exactly once, "invalid_json" or "invalid_request";
//   - every request writes with the diagnostics codec and reads back to the same request.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/coord/CancellationToken.hpp"
#include "base/text/UnicodeWhiteSpace.hpp"
#include "base/text/Utf8.hpp"
#include "base/text/VisibleControls.hpp"
#include "diagnostics/contract/requests/ReadDiagnosticsRequest.hpp"
#include "diagnostics/engine/Repl/Dispatch/JsonLineReader.hpp"
#include "diagnostics/engine/Repl/Dispatch/ReplRequestLine.hpp"
#include "diagnostics/engine/Repl/Output/IReplOutput.hpp"
#include "diagnostics/engine/Repl/Parsing/ReplCommandCatalog.hpp"
#include "diagnostics/engine/Repl/Parsing/ReplCommandParser.hpp"
#include "diagnostics/engine/Repl/Parsing/ReplCommandTokenizer.hpp"
#include "diagnostics/engine/Repl/ReplLineClassifier.hpp"
#include "diagnostics/engine/tests/ReplTestSupport.hpp"
#include "fuzz/DiagnosticsReadChecks.hpp"

namespace {

using Lumiq::Fuzz::Check;
using Lumiq::Fuzz::CheckWritesBack;

using Lumiqhost::Diagnostics::Contracts::Requests::DiagnosticsApiRequest;
using Lumiqhost::Diagnostics::Repl::ReplLineClassifier;
using Lumiqhost::Diagnostics::Repl::Dispatch::JsonLineReader;
using Lumiqhost::Diagnostics::Repl::Dispatch::ReplRequestLine;
using Lumiqhost::Diagnostics::Repl::Parsing::ReplCommandCatalog;
using Lumiqhost::Diagnostics::Repl::Parsing::ReplCommandParser;
using Lumiqhost::Diagnostics::Repl::Parsing::ReplCommandTokenizer;
using Lumiqhost::Diagnostics::Repl::Parsing::ReplToken;
using Lumiqhost::Diagnostics::Repl::Parsing::ReplTokenKind;
using Schema = Lumiqhost::Diagnostics::Contracts::Json::OrderedMap<std::string>;

// The REPL's lines of one input.
class RecordingOutput final : public Lumiqhost::Diagnostics::Repl::Output::IReplOutput {
  public:
    void WriteLine(std::string_view text) override { lines.emplace_back(text); }
    void WriteLine() override { lines.emplace_back(); }
    void Write(std::string_view text) override { lines.emplace_back(text); }

    std::vector<std::string> lines;
};

struct Rig {
    std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
    std::shared_ptr<Lumiq::Fuzz::ErrorCodeWriter> writer = std::make_shared<Lumiq::Fuzz::ErrorCodeWriter>();
    std::shared_ptr<const ReplCommandCatalog> catalog =
        std::make_shared<ReplCommandCatalog>(Lumiqhost::Diagnostics::Repl::TwelveMethodHandlers());
    ReplCommandParser parser{catalog, output};
    JsonLineReader jsonLineReader{writer};
    Lumiq::Coord::CancellationToken token;
    std::int64_t requestsParsed = 0;
};

Rig& TheRig() {
    static Rig rig;
    return rig;
}

std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted.push_back('\\');
        }
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

void CheckTokensWriteBack(const std::vector<ReplToken>& tokens) {
    std::string line;
    for (const ReplToken& token : tokens) {
        if (!line.empty()) {
            line.push_back(' ');
        }
        if (token.Kind == ReplTokenKind::Named) {
            line += token.Name.value_or("") + "=" + Quoted(token.Value.value_or(""));
        } else if (token.Name) {
            line += *token.Name;
        } else {
            line += Quoted(token.Value.value_or(""));
        }
    }
    std::vector<ReplToken> again;
    std::string error;
    Check(ReplCommandTokenizer::TryTokenize(line, again, error) && again == tokens);
}

// The parameters member of `request` against the tokens of `line` and the method's schema.
void CheckParameters(const DiagnosticsApiRequest& request, const Schema& schema, std::string_view line) {
    const std::string repaired = Lumiq::Text::RepairUtf8(line);
    std::vector<ReplToken> tokens;
    std::string error;
    Check(ReplCommandTokenizer::TryTokenize(repaired, tokens, error) && !tokens.empty());
    CheckTokensWriteBack(tokens);
    const std::size_t arguments = tokens.size() - 1;
    if (arguments == 0) {
        Check(!request.Parameters());
        return;
    }
    Check(request.Parameters() && request.Parameters()->Value().IsObject());
    const auto& members = request.Parameters()->Value().Members();
    Check(members.size() == arguments);
    for (std::size_t k = 0; k < arguments; ++k) {
        const ReplToken& token = tokens[k + 1];
        const auto& member = members[k];
        const std::string* type = schema.Find(member.Name());
        Check(type != nullptr);
        if (token.Kind == ReplTokenKind::Named) {
            Check(token.Name && member.Name() == *token.Name);
        }
        if (*type == "int" || *type == "int?") {
            Check(member.Value().TryGetInt32().has_value());
        } else if (*type == "bool" || *type == "bool?") {
            Check(member.Value().IsBool());
        } else {
            Check(member.Value().IsString() && member.Value().GetString() == token.Value.value_or(""));
        }
    }
}

void CheckCommandLine(Rig& rig, std::string_view trimmed,
                      const std::optional<DiagnosticsApiRequest>& request) {
    Check(rig.writer->codes.empty());
    if (!request) {
        Check(rig.output->lines.size() == 1);
        const std::string& line = rig.output->lines.front();
        Check(std::string_view(line).starts_with("[repl] error: "));
        Check(Lumiq::Text::IsValidUtf8(line) && !Lumiq::Text::HasControlCharacters(line));
        return;
    }
    Check(rig.output->lines.empty());
    ++rig.requestsParsed;
    Check(request->Id() == "repl_" + std::to_string(rig.requestsParsed));
    Check(request->Method().has_value());
    const auto* entry = rig.catalog->FindMethod(*request->Method());
    Check(entry != nullptr);
    CheckParameters(*request, entry->Schema ? *entry->Schema : Schema{}, trimmed);
    CheckWritesBack(*request);
}

void CheckJsonLine(Rig& rig, const std::optional<DiagnosticsApiRequest>& request) {
    Check(rig.output->lines.empty());
    Lumiq::Fuzz::CheckJsonLineRead(request, *rig.writer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    Rig& rig = TheRig();
    rig.output->lines.clear();
    rig.writer->codes.clear();

    const std::string_view trimmed = Lumiq::Text::TrimUnicodeWhiteSpace(line);
    if (ReplLineClassifier::IsIgnorable(trimmed) || trimmed.starts_with(':')) {
        return 0;
    }
    const auto request = ReplRequestLine::Read(rig.jsonLineReader, rig.parser, trimmed, trimmed, rig.token);
    if (trimmed.starts_with('{') && trimmed.ends_with('}')) {
        CheckJsonLine(rig, request);
    } else {
        CheckCommandLine(rig, trimmed, request);
    }
    return 0;
}
