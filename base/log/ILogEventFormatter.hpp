#pragma once
// Turns one event into the text a sink writes (a console formatter, the line template). Appends to
// `output`; called from any thread, concurrently, so a formatter is immutable or locks its own state.

#include <string>

#include "base/log/LogEvent.hpp"

namespace Lumiq::Log {

class ILogEventFormatter {
  public:
    virtual ~ILogEventFormatter() = default;
    virtual void Format(const LogEvent& event, std::string& output) const = 0;
};

}  // namespace Lumiq::Log
