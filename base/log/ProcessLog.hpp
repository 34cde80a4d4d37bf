#pragma once
// The process-wide structured log. Until Install is called it is a silent pipeline (lines are lost).
// Lines written straight to it (the fatal start-up line, the abort flush) use ForContext. CloseAndFlush is
// the last step of Main and of the process abort; it is bounded by its timeout. Safe from any thread.
// Install also routes the failures of cancellation callbacks here: each is logged at Error, with the
// exception, as "A cancellation callback failed." under kCancellationCallbackContext (whatever
// pipeline is current when it happens).

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "base/log/LogPipeline.hpp"
#include "base/log/Logger.hpp"

namespace Lumiq::Log {

class ProcessLog {
  public:
    static constexpr std::string_view kCancellationCallbackContext =
        "Lumiq.Coord.CancellationCallbackErrorHandler";

    static std::shared_ptr<LogPipeline> Current();
    // Makes `pipeline` the process-wide instance (the previous one is not closed).
    static void Install(std::shared_ptr<LogPipeline> pipeline);
    // A logger on the current instance; only the pipeline's minimum level applies. An empty context
    // writes no `SourceContext` (the line shows a blank before the colon).
    static Logger ForContext(std::string sourceContext = {});
    static bool CloseAndFlush(std::chrono::milliseconds timeout = std::chrono::seconds(2));
};

}  // namespace Lumiq::Log
