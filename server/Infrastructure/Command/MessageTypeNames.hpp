#pragma once

#include <string>
#include <typeinfo>

#include "protocol/abstraction/IMessage.hpp"

namespace Lumiqhost::Infrastructure::Command {

// Names of a message's own type for log lines and error texts: the qualified name
// ("LumiqServerApi.Request.TakeCmdRequest") and the short name ("TakeCmdRequest"). Wire types give
// their kFullName and kShortName; any other type (a test's own message) its demangled compiler name
// with "." between the namespaces. Any thread.
class MessageTypeNames {
  public:
    static std::string FullName(const LumiqServerApi::Abstraction::IMessage& message);
    static std::string ShortName(const LumiqServerApi::Abstraction::IMessage& message);
    // The demangled name of any type, "." between the namespaces.
    static std::string FullName(const std::type_info& type);
};

}  // namespace Lumiqhost::Infrastructure::Command
