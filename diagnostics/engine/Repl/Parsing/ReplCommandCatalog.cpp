/*
 * Builds the help's tables once, in the constructor: handlers are grouped by a category cut from
 * their namespace, methods and groups are sorted, and an index from method name to group is
 * filled. The index holds pointers into `groups_`, so it must come last, and `groups_` must not
 * grow or be reordered afterwards. Lookups then only read these tables.
 */
#include "diagnostics/engine/Repl/Parsing/ReplCommandCatalog.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace Lumiqhost::Diagnostics::Repl::Parsing {

namespace {

// The closing dot belongs to the prefix, so what follows it starts with the category name.
constexpr std::string_view kFeaturesPrefix = "Lumiqhost.Diagnostics.Features.";
constexpr std::string_view kOtherCategory = "Other";

}  // namespace

ReplCommandCatalog::ReplCommandCatalog(const std::vector<std::shared_ptr<IDiagnosticsHandler>>& handlers) {
    std::map<std::string, std::vector<MethodEntry>, std::less<>> byCategory;
    std::map<std::string, std::string, std::less<>> categoryOfMethod;
    for (const auto& handler : handlers) {
        if (!handler) {
            throw std::invalid_argument("handlers");
        }
        std::string method(handler->MethodName());
        std::string category = ExtractCategory(handler->Namespace());
        // emplace reports false for a name already taken, whatever its category, so one name
        // cannot stand for two handlers.
        if (!categoryOfMethod.emplace(method, category).second) {
            throw std::invalid_argument("Duplicate diagnostics method name in the REPL catalogue: '" +
                                        method + "'");
        }
        // `method` is moved only here, after the duplicate check and its message have used it.
        byCategory[category].push_back(MethodEntry{std::move(method), handler->ParameterSchema()});
    }

    for (auto& [name, methods] : byCategory) {
        // Names compare by character code, so upper-case letters sort before lower-case ones.
        std::sort(methods.begin(), methods.end(),
                  [](const MethodEntry& a, const MethodEntry& b) { return a.Method < b.Method; });
        groups_.push_back(CategoryGroup{name, std::move(methods)});
    }
    // byCategory is already ordered by name, so a stable sort by position keeps the names' order among
    // the categories outside CategoryOrder.
    std::stable_sort(groups_.begin(), groups_.end(), [](const CategoryGroup& a, const CategoryGroup& b) {
        return IndexOfOrLast(a.Name) < IndexOfOrLast(b.Name);
    });
    // Taking these addresses before the sort would leave names pointing at the wrong group.
    for (const CategoryGroup& group : groups_) {
        for (const MethodEntry& entry : group.Methods) {
            methodsByName_.emplace(entry.Method, &group);
        }
    }
}

const MethodEntry* ReplCommandCatalog::FindMethod(std::string_view method) const {
    const auto found = methodsByName_.find(method);
    if (found == methodsByName_.end()) {
        return nullptr;
    }
    // The index leads only to the group, so its methods are searched in turn. The pointer returned
    // refers to the catalogue's own entry and is valid only as long as that exists.
    for (const MethodEntry& entry : found->second->Methods) {
        if (entry.Method == method) {
            return &entry;
        }
    }
    return nullptr;
}

std::string ReplCommandCatalog::ExtractCategory(std::string_view namespaceText) {
    if (!namespaceText.starts_with(kFeaturesPrefix)) {
        return std::string(kOtherCategory);
    }
    // "Lumiqhost.Diagnostics.Features.Camera.Handlers" leaves "Camera.Handlers", cut at position 6
    // to "Camera". Without a further dot, find gives npos and the whole rest is the category.
    const std::string_view rest = namespaceText.substr(kFeaturesPrefix.size());
    return std::string(rest.substr(0, rest.find('.')));
}

std::int32_t ReplCommandCatalog::IndexOfOrLast(std::string_view category) {
    const auto found = std::find(CategoryOrder.begin(), CategoryOrder.end(), category);
    if (found == CategoryOrder.end()) {
        // Unlisted categories all get 2147483647, so they compare equal, follow every listed one
        // and keep their name order in the stable sort.
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(found - CategoryOrder.begin());
}

}  // namespace Lumiqhost::Diagnostics::Repl::Parsing
