#include "base/log/ExceptionText.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <typeinfo>

namespace Lumiq::Log {

namespace {

std::string Demangle(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string name = (status == 0 && demangled) ? std::string(demangled.get()) : std::string(mangled);
    // std::throw_with_nested wraps the thrown type; show the type the thrower named.
    constexpr std::string_view kNestedWrapper = "std::_Nested_exception<";
    if (name.starts_with(kNestedWrapper) && name.ends_with('>')) {
        name = name.substr(kNestedWrapper.size(), name.size() - kNestedWrapper.size() - 1);
    }
    return name;
}

}  // namespace

std::string ExceptionText::Describe(const std::exception& exception) {
    std::string text = Demangle(typeid(exception).name());
    const char* message = exception.what();
    if (message != nullptr && *message != '\0') {
        text += ": ";
        text += message;
    }
    if (const auto* nested = dynamic_cast<const std::nested_exception*>(&exception);
        nested != nullptr && nested->nested_ptr()) {
        text += "\n ---> ";
        text += Describe(nested->nested_ptr());
        text += "\n   --- End of inner exception stack trace ---";
    }
    return text;
}

std::string ExceptionText::Describe(const std::exception_ptr& exception) {
    if (!exception) {
        return {};
    }
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        return Describe(e);
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        return type != nullptr ? Demangle(type->name()) : std::string("unknown exception");
    }
}

}  // namespace Lumiq::Log
