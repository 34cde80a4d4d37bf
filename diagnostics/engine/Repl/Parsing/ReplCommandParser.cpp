/*
 * Turns one typed line into a request in fixed stages: repair the bytes, tokenize, look up the
 * method, bind the tokens to its schema, then convert the bound texts to JSON. The first stage
 * that fails ends the line and sends its message through WriteError. Binding only pairs names,
 * types and raw texts, so a wrong parameter name is reported before a wrong value, wherever the
 * two stand in the line. The running request number is the one member that changes between lines.
 */
#include "diagnostics/engine/Repl/Parsing/ReplCommandParser.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

#include "base/json/JsonWriter.hpp"
#include "base/text/AsciiCase.hpp"
#include "base/text/UnicodeWhiteSpace.hpp"
#include "base/text/Utf8.hpp"
#include "base/text/VisibleControls.hpp"
#include "diagnostics/engine/Repl/Parsing/ReplCommandTokenizer.hpp"
#include "diagnostics/engine/Repl/Parsing/ReplText.hpp"

namespace Lumiqhost::Diagnostics::Repl::Parsing {

namespace {

constexpr std::string_view kErrorPrefix = "[repl] error: ";
// FindClosest also uses this limit to skip methods by length, so raising it makes more methods get
// compared as well as suggested.
constexpr std::int32_t kMaxSuggestionDistance = 2;

bool IsIntType(std::string_view type) {
    return type == "int" || type == "int?";
}

bool IsBoolType(std::string_view type) {
    return type == "bool" || type == "bool?";
}

// Optional white space, an optional sign, ASCII digits, optional white space; a signed 32-bit value.
std::optional<std::int32_t> ParseInt(std::string_view raw) {
    std::string_view text = Lumiq::Text::TrimUnicodeWhiteSpace(raw);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Empty or blank text ends here, and so does a sign with no digits.
    if (text.empty()) {
        return std::nullopt;
    }
    // The magnitude is built without its sign, so the bound depends on it: 2147483648 for a
    // negative number, 2147483647 otherwise. The negation is done in 64 bits because the smallest
    // 32-bit value has no positive 32-bit counterpart.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                        : std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        // "2147483648" stops here, while "-2147483648" just reaches its limit and passes.
        if (value > limit) {
            return std::nullopt;
        }
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

// "true" or "false" in any case, white space and NUL characters around it ignored.
std::optional<bool> ParseBool(std::string_view raw) {
    std::string_view text = raw;
    // Repeats until a pass removes nothing, since taking off a NUL can uncover white space and the
    // other way round. For a NUL, a space and "true" the size goes 6, 5, 4, 4. Starting at size +
    // 1 forces the first pass.
    for (std::size_t before = text.size() + 1; before != text.size();) {
        before = text.size();
        text = Lumiq::Text::TrimUnicodeWhiteSpace(text);
        while (!text.empty() && text.front() == '\0') {
            text.remove_prefix(1);
        }
        while (!text.empty() && text.back() == '\0') {
            text.remove_suffix(1);
        }
    }
    const std::string word = Lumiq::Text::ToLowerAscii(text);
    if (word == "true") {
        return true;
    }
    if (word == "false") {
        return false;
    }
    return std::nullopt;
}

// Lists the names in schema order, which is also the order in which positional values fill them.
std::string JoinNames(const Contracts::Json::OrderedMap<std::string>& schema) {
    std::string names;
    for (const auto& [name, type] : schema) {
        if (!names.empty()) {
            names += ", ";
        }
        names += name;
    }
    return names;
}

}  // namespace

ReplCommandParser::ReplCommandParser(std::shared_ptr<const ReplCommandCatalog> catalog,
                                     std::shared_ptr<Output::IReplOutput> output)
    : catalog_(std::move(catalog)), output_(std::move(output)) {
    // Tests the members, because the parameters have already been moved from and are null by now.
    if (!catalog_ || !output_) {
        throw std::invalid_argument("catalog and output are required");
    }
}

std::optional<Contracts::Requests::DiagnosticsApiRequest> ReplCommandParser::Parse(std::string_view input) {
    // Typed bytes that are no UTF-8 read as U+FFFD, in values and in error lines alike.
    const std::string repaired =
        Lumiq::Text::IsValidUtf8(input) ? std::string() : Lumiq::Text::RepairUtf8(input);
    // A view into either the caller's text or `repaired`, so `repaired` has to stay alive while
    // the line is tokenized. The tokens own copies of their texts.
    const std::string_view line = repaired.empty() ? input : std::string_view(repaired);
    std::vector<ReplToken> tokens;
    std::string error;
    if (!ReplCommandTokenizer::TryTokenize(line, tokens, error)) {
        WriteError(error);
        return std::nullopt;
    }
    // Nothing but white space is no error: no request and no message.
    if (tokens.empty()) {
        return std::nullopt;
    }
    const ReplToken& first = tokens.front();
    // A quoted first word is refused too, because the tokenizer gives it no Name.
    if (first.Kind != ReplTokenKind::Bareword || !first.Name) {
        WriteError("expected a method name at start of line");
        return std::nullopt;
    }
    const std::string& method = *first.Name;
    const MethodEntry* entry = catalog_->FindMethod(method);
    if (entry == nullptr) {
        EmitUnknownMethod(method);
        return std::nullopt;
    }

    // A method without a schema is handled as one with an empty schema, so any argument gets the
    // "takes no parameters" error. Static, so the reference below stays valid.
    static const Contracts::Json::OrderedMap<std::string> kNoParameters;
    const auto& schema = entry->Schema ? *entry->Schema : kNoParameters;
    std::vector<BoundArgument> bound;
    std::optional<Contracts::Json::RawJson> parameters;
    // The order matters: conversion runs only if binding succeeded, and whichever step fails has
    // filled `error`.
    if (!TryBindArguments(method, std::span<const ReplToken>(tokens).subspan(1), schema, bound, error) ||
        !BuildParametersJson(bound, parameters, error)) {
        WriteError(error);
        return std::nullopt;
    }

    // Taken only once nothing can be refused any more, so rejected lines leave no gaps; the first
    // request is "repl_1". Relaxed order is enough because the number guards no other data.
    const std::int32_t number = requestCounter_.fetch_add(1, std::memory_order_relaxed) + 1;
    return Contracts::Requests::DiagnosticsApiRequest("repl_" + std::to_string(number), method,
                                                      std::move(parameters));
}

// Walks the tokens once, keeping the list of parameters not yet filled. With a schema of a, b, c,
// the tokens "b=1 2 3" bind b=1, a=2, c=3: the named token takes b off the list, and positional
// values take the front of what is left. Parameters left unfilled are no error here. On failure
// `bound` keeps what was bound before the bad token.
bool ReplCommandParser::TryBindArguments(std::string_view method, std::span<const ReplToken> tokens,
                                         const Contracts::Json::OrderedMap<std::string>& schema,
                                         std::vector<BoundArgument>& bound, std::string& error) {
    bound.clear();
    // Views of the schema's own names, so the schema must outlive this call.
    std::vector<std::string_view> remaining;
    for (const auto& [name, type] : schema) {
        remaining.push_back(name);
    }
    const std::string methodText(method);
    for (const ReplToken& token : tokens) {
        const std::string value = token.Value.value_or("");
        if (token.Kind == ReplTokenKind::Named) {
            const std::string& name = token.Name.value_or("");
            const std::string* type = schema.Find(name);
            if (type == nullptr) {
                error = schema.empty() ? "method '" + methodText + "' takes no parameters; got '" + name + "'"
                                       : "parameter '" + name + "' is not declared for '" + methodText +
                                             "' (accepted: " + JoinNames(schema) + ")";
                return false;
            }
            // A name already filled is no longer listed, and that is accepted: the value is still
            // bound, as a second entry for the same name.
            const auto listed = std::find(remaining.begin(), remaining.end(), name);
            if (listed != remaining.end()) {
                remaining.erase(listed);
            }
            bound.push_back(BoundArgument{name, *type, value});
            continue;
        }
        if (remaining.empty()) {
            error = schema.empty()
                        ? "method '" + methodText + "' takes no parameters; got extra value '" + value + "'"
                        : "too many positional arguments for '" + methodText + "'";
            return false;
        }
        // The name is read before the erase, which shifts the front of the list. The lookup below
        // always finds it, since the list was filled from this schema.
        const std::string name(remaining.front());
        remaining.erase(remaining.begin());
        bound.push_back(BoundArgument{name, *schema.Find(name), value});
    }
    return true;
}

// Converts in binding order and stops at the first text that doesn't fit its type. `parameters` is
// set only at the very end, so a failure leaves it empty and never half built.
bool ReplCommandParser::BuildParametersJson(const std::vector<BoundArgument>& bound,
                                            std::optional<Contracts::Json::RawJson>& parameters,
                                            std::string& error) {
    parameters.reset();
    if (bound.empty()) {
        return true;
    }
    Lumiq::Json::JsonWriter writer;
    writer.StartObject();
    for (const BoundArgument& argument : bound) {
        writer.Key(argument.Name);
        // The "?" in a type changes nothing in the conversion: the word null given for an "int?"
        // is refused like any other text that is no number.
        if (IsIntType(argument.SchemaType)) {
            const std::optional<std::int32_t> value = ParseInt(argument.RawValue);
            if (!value) {
                error = "'" + argument.RawValue + "' is not a valid int for '" + argument.Name + "'";
                return false;
            }
            writer.Int64(*value);
        } else if (IsBoolType(argument.SchemaType)) {
            const std::optional<bool> value = ParseBool(argument.RawValue);
            if (!value) {
                error = "'" + argument.RawValue + "' is not a valid bool for '" + argument.Name +
                        "' (use true/false)";
                return false;
            }
            writer.Bool(*value);
        } else {
            // Any other type text, known or not, yields a JSON string, so 5 typed for such a
            // parameter is sent as "5".
            writer.String(argument.RawValue);
        }
    }
    writer.EndObject();
    parameters = Contracts::Json::RawJson::Parse(writer.Take());
    return true;
}

void ReplCommandParser::EmitUnknownMethod(std::string_view name) {
    const auto [candidate, distance] = FindClosest(name);
    std::string line = "unknown_method '" + std::string(name) + "'";
    // The distance must still be tested: FindClosest filters by length alone, so a name of similar
    // length with quite different letters can come back with a distance above the limit.
    if (candidate && distance <= kMaxSuggestionDistance) {
        line += " \xE2\x80\x94 did you mean: '" + *candidate + "'?";
    }
    WriteError(line);
}

void ReplCommandParser::WriteError(std::string_view error) {
    // The error may quote what was typed: its control characters are shown, never sent to the terminal.
    std::string line(kErrorPrefix);
    Lumiq::Text::AppendWithVisibleControls(line, error);
    output_->WriteLine(line);
}

// Scans the groups in catalogue order and keeps the best method so far. With no method compared,
// the distance stays at the largest 32-bit value.
std::pair<std::optional<std::string>, std::int32_t> ReplCommandParser::FindClosest(
    std::string_view name) const {
    const std::u16string wanted = ToUtf16(name);
    std::optional<std::string> candidate;
    std::int32_t best = std::numeric_limits<std::int32_t>::max();
    for (const CategoryGroup& group : catalog_->Groups()) {
        for (const MethodEntry& entry : group.Methods) {
            const std::u16string method = ToUtf16(entry.Method);
            // The larger size comes first, because the sizes are unsigned and a negative
            // difference would wrap. One edit changes the length by at most one, so 6 units
            // against 9 need at least 3 edits and the method is skipped.
            const std::size_t apart =
                wanted.size() > method.size() ? wanted.size() - method.size() : method.size() - wanted.size();
            if (apart > static_cast<std::size_t>(kMaxSuggestionDistance)) {
                continue;  // never within the suggestion's reach
            }
            const std::int32_t distance = LevenshteinDistance(wanted, method);
            // Strictly less, so the first of several equally close methods is kept.
            if (distance < best) {
                best = distance;
                candidate = entry.Method;
            }
        }
    }
    return {candidate, best};
}

// Counts the insertions, deletions and substitutions that turn one text into the other, row by row
// over `a`, keeping just the last two rows. For "ab" and "b" the rows are 0 1, then 1 1, then 2 1,
// and the last cell gives 1.
std::int32_t ReplCommandParser::LevenshteinDistance(std::u16string_view a, std::u16string_view b) {
    if (a == b) {
        return 0;
    }
    if (a.empty()) {
        return static_cast<std::int32_t>(b.size());
    }
    if (b.empty()) {
        return static_cast<std::int32_t>(a.size());
    }
    // Two rows of length(b) + 1; on the stack for the short names the REPL compares.
    constexpr std::size_t kStackRow = 64;
    std::array<std::int32_t, kStackRow> stackPrevious{};
    std::array<std::int32_t, kStackRow> stackCurrent{};
    std::vector<std::int32_t> heapPrevious;
    std::vector<std::int32_t> heapCurrent;
    std::int32_t* previous = stackPrevious.data();
    std::int32_t* current = stackCurrent.data();
    // Up to 63 units of `b` fit the stack rows; from 64 on, both rows move to the heap together.
    if (b.size() + 1 > kStackRow) {
        heapPrevious.resize(b.size() + 1);
        heapCurrent.resize(b.size() + 1);
        previous = heapPrevious.data();
        current = heapCurrent.data();
    }
    // The row for an empty prefix of `a`: reaching the first j units of `b` takes j insertions.
    for (std::size_t j = 0; j <= b.size(); ++j) {
        previous[j] = static_cast<std::int32_t>(j);
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<std::int32_t>(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::int32_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            // The three choices are an insertion, a deletion, and a match or substitution.
            current[j] = std::min({current[j - 1] + 1, previous[j] + 1, previous[j - 1] + cost});
        }
        // Swaps only the pointers, so the row just finished becomes `previous`. That is why the
        // result is read from `previous` after the loop.
        std::swap(previous, current);
    }
    return previous[b.size()];
}

}  // namespace Lumiqhost::Diagnostics::Repl::Parsing
