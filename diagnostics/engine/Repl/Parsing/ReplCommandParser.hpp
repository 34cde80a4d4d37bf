#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diagnostics/contract/json/OrderedMap.hpp"
#include "diagnostics/contract/json/RawJson.hpp"
#include "diagnostics/contract/requests/DiagnosticsApiRequest.hpp"
#include "diagnostics/engine/Repl/Output/IReplOutput.hpp"
#include "diagnostics/engine/Repl/Parsing/ReplCommandCatalog.hpp"
#include "diagnostics/engine/Repl/Parsing/ReplToken.hpp"

namespace Lumiqhost::Diagnostics::Repl::Parsing {

// Turns one command line ("select_camera port=usb1 2") into the request a JSON line would give: the
// first word names a method of the catalogue, the other tokens bind to its parameter schema by name or,
// in schema order, by position, and are converted by the schema's type text ("int"/"int?": a signed
// 32-bit number, "bool"/"bool?": true or false in any case, anything else: the text as it is). Every
// bound argument becomes one member of the parameters object, so a parameter given twice is two members.
// The request's id is "repl_" + a process-wide running number (atomic) that only lines producing a
// request advance.
//
// Every problem is one "[repl] error: " line on the REPL output, and then there is no request; an
// unknown method gets the closest name within two edits (UTF-16 units, ties to the catalogue's order)
// as " — did you mean: '<name>'?". Never throws for bad input; nothing is logged. Parse is called from
// the REPL's one flow; the catalogue and the output are shared, read-only here.
class ReplCommandParser {
  public:
    struct BoundArgument {
        std::string Name;
        std::string SchemaType;
        std::string RawValue;

        bool operator==(const BoundArgument&) const = default;
    };

    ReplCommandParser(std::shared_ptr<const ReplCommandCatalog> catalog,
                      std::shared_ptr<Output::IReplOutput> output);

    // The line is trimmed and is no blank, comment, meta command or JSON line.
    std::optional<Contracts::Requests::DiagnosticsApiRequest> Parse(std::string_view line);

    static bool TryBindArguments(std::string_view method, std::span<const ReplToken> tokens,
                                 const Contracts::Json::OrderedMap<std::string>& schema,
                                 std::vector<BoundArgument>& bound, std::string& error);
    // No parameters (none) when nothing is bound.
    static bool BuildParametersJson(const std::vector<BoundArgument>& bound,
                                    std::optional<Contracts::Json::RawJson>& parameters, std::string& error);

    void EmitUnknownMethod(std::string_view name);
    // Writes "[repl] error: " and `error`, its control characters escaped.
    void WriteError(std::string_view error);
    // The closest method name and its distance; none for an empty catalogue. A method whose length
    // differs from the name's by more than the suggestion's limit of two edits is not compared (its
    // distance is at least that difference), so a huge name costs no more than a short one; none when
    // no method is compared.
    std::pair<std::optional<std::string>, std::int32_t> FindClosest(std::string_view name) const;
    static std::int32_t LevenshteinDistance(std::u16string_view a, std::u16string_view b);

  private:
    const std::shared_ptr<const ReplCommandCatalog> catalog_;
    const std::shared_ptr<Output::IReplOutput> output_;
    std::atomic<std::int32_t> requestCounter_{0};
};

}  // namespace Lumiqhost::Diagnostics::Repl::Parsing
