#pragma once

#include <optional>
#include <string_view>

#include "protocol/abstraction/enum/CmdType.hpp"

namespace Lumiqhost::Infrastructure::Command {

// The command-name table: the 26 wire texts of the commands ("ERROR", "echo_cmd" ... "notifications_cmd")
// mapped to their CmdType, with exact, case-sensitive keys. "UNKNOWN" is not in it. Built once, read-only;
// safe from any thread.
class StringExtensions {
  public:
    // The command of a table text, or nothing.
    static std::optional<LumiqServerApi::Abstraction::Enum::CmdType> TryGetCmdType(std::string_view text);

    // The command of a table text; CmdType::Error for nothing and for any other text.
    static LumiqServerApi::Abstraction::Enum::CmdType StrToCmdTypeOrError(
        std::optional<std::string_view> text);
};

}  // namespace Lumiqhost::Infrastructure::Command
