#pragma once
// The full text of an exception: its type name, ": ", its message, then each nested exception
// (std::nested_exception) as "\n ---> " + its text, closed by "\n   --- End of inner exception stack trace
// ---". Exceptions not derived from std::exception show their type name only.

#include <exception>
#include <string>

namespace Lumiq::Log {

class ExceptionText {
  public:
    static std::string Describe(const std::exception_ptr& exception);
    static std::string Describe(const std::exception& exception);
};

}  // namespace Lumiq::Log
