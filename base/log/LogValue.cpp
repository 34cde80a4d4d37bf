#include "base/log/LogValue.hpp"

#include "base/log/ExceptionText.hpp"

namespace Lumiq::Log {

LogValue LogValue::Exception(const std::exception_ptr& exception) {
    return LogValue::Exception(ExceptionText::Describe(exception));
}

LogValue LogValue::Exception(const std::exception& exception) {
    return LogValue::Exception(ExceptionText::Describe(exception));
}

}  // namespace Lumiq::Log
