/*
 * Gives messages and types readable, dot-separated names for logs and errors. A message's name
 * comes from the codec's table when it is listed there, and otherwise from its C++ type name.
 */
#include "server/Infrastructure/Command/MessageTypeNames.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "protocol/json/LumiqJsonContext.hpp"

namespace Lumiqhost::Infrastructure::Command {

using LumiqServerApi::Json::LumiqJsonContext;

std::string MessageTypeNames::FullName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it is released with free. If demangling
    // fails, the raw type name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    std::string dotted;
    dotted.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Each "::" becomes one dot, so a::b::C gives a.b.C; a single colon is kept.
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            dotted += '.';
            ++i;
        } else {
            dotted += name[i];
        }
    }
    return dotted;
}

std::string MessageTypeNames::FullName(const LumiqServerApi::Abstraction::IMessage& message) {
    if (const auto* names = LumiqJsonContext::FindMessageTypeName(message)) {
        return std::string(names->fullName);
    }
    return FullName(typeid(message));
}

std::string MessageTypeNames::ShortName(const LumiqServerApi::Abstraction::IMessage& message) {
    if (const auto* names = LumiqJsonContext::FindMessageTypeName(message)) {
        return std::string(names->shortName);
    }
    std::string full = FullName(typeid(message));
    std::size_t dot = full.rfind('.');
    // Keeps what follows the last dot, so a.b.C gives C; a name without a dot is returned whole.
    return dot == std::string::npos ? full : full.substr(dot + 1);
}

}  // namespace Lumiqhost::Infrastructure::Command
