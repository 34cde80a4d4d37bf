/*
 * Turns a command's wire text into its CmdType by a hash lookup. The map is filled from the enum's
 * JSON entries on first use, so its texts are the ones the JSON entries hold.
 */
#include "server/Infrastructure/Command/StringExtensions.hpp"

#include <string>
#include <unordered_map>

namespace Lumiqhost::Infrastructure::Command {

namespace {

using LumiqServerApi::Abstraction::Enum::CmdType;

const std::unordered_map<std::string_view, CmdType>& CommandNames() {
    // The keys are views, not copies, so the wire texts of kEntries must live as long as this map.
    static const std::unordered_map<std::string_view, CmdType> names = [] {
        std::unordered_map<std::string_view, CmdType> map;
        for (const auto& entry : Lumiq::Json::JsonEnumTraits<CmdType>::kEntries) {
            // The entry with value 0 is left out, so its text gives nothing, like an unknown one.
            if (entry.value != static_cast<CmdType>(0)) {
                map.emplace(entry.wireText, entry.value);
            }
        }
        return map;
    }();
    return names;
}

}  // namespace

std::optional<CmdType> StringExtensions::TryGetCmdType(std::string_view text) {
    const auto& names = CommandNames();
    auto it = names.find(text);
    if (it == names.end()) {
        return std::nullopt;
    }
    return it->second;
}

CmdType StringExtensions::StrToCmdTypeOrError(std::optional<std::string_view> text) {
    if (!text) {
        return CmdType::Error;
    }
    return TryGetCmdType(*text).value_or(CmdType::Error);
}

}  // namespace Lumiqhost::Infrastructure::Command
