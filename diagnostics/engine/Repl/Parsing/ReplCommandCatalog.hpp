#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/engine/IDiagnosticsHandler.hpp"
#include "diagnostics/engine/Repl/Parsing/CategoryGroup.hpp"

namespace Lumiqhost::Diagnostics::Repl::Parsing {

// Every diagnostics method as the REPL knows it, grouped by category for the help listings and looked up
// by name (exact, case-sensitive) by the parser. A handler's category is the segment of its namespace
// text after "Lumiqhost.Diagnostics.Features." ("Other" for any other namespace). Groups come in
// CategoryOrder, then any other categories by name (ordinal); within a group the methods are ordered by
// name (ordinal).
//
// Built once from the registered handlers; immutable afterwards, so any thread may read it. The
// constructor throws std::invalid_argument for a null handler and for a method name given by two
// handlers ("Duplicate diagnostics method name in the REPL catalogue: '<name>'").
class ReplCommandCatalog {
  public:
    static constexpr std::array<std::string_view, 6> CategoryOrder = {"Meta",   "Camera",  "Identity",
                                                                      "Health", "Storage", "SpeedTest"};

    explicit ReplCommandCatalog(const std::vector<std::shared_ptr<IDiagnosticsHandler>>& handlers);

    ReplCommandCatalog(const ReplCommandCatalog&) = delete;
    ReplCommandCatalog& operator=(const ReplCommandCatalog&) = delete;

    // In display order.
    const std::vector<CategoryGroup>& Groups() const noexcept { return groups_; }
    // Method name -> the group that holds it (pointing into Groups()).
    const std::map<std::string, const CategoryGroup*, std::less<>>& MethodsByName() const noexcept {
        return methodsByName_;
    }
    // The entry of a method, or nullptr.
    const MethodEntry* FindMethod(std::string_view method) const;

    static std::string ExtractCategory(std::string_view namespaceText);
    // The position in CategoryOrder, or the largest 32-bit integer for any other category.
    static std::int32_t IndexOfOrLast(std::string_view category);

  private:
    std::vector<CategoryGroup> groups_;
    std::map<std::string, const CategoryGroup*, std::less<>> methodsByName_;
};

}  // namespace Lumiqhost::Diagnostics::Repl::Parsing
