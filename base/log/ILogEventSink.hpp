#pragma once
// An output of the log pipeline. Emit is called from any thread, concurrently: a sink serialises its own
// output so that each event is written whole before the next. A sink never throws out of Emit (a failing
// output loses its lines). Close flushes and releases the output; events emitted after Close are lost.

#include "base/log/LogEvent.hpp"

namespace Lumiq::Log {

class ILogEventSink {
  public:
    virtual ~ILogEventSink() = default;
    virtual void Emit(const LogEvent& event) noexcept = 0;
    virtual void Flush() noexcept {}
    virtual void Close() noexcept { Flush(); }
};

}  // namespace Lumiq::Log
