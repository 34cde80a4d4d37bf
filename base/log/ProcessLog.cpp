#include "base/log/ProcessLog.hpp"

#include <mutex>

#include "base/coord/CancellationCallbackErrorHandler.hpp"

namespace Lumiq::Log {

namespace {

struct Instance {
    std::mutex mutex;
    std::shared_ptr<LogPipeline> pipeline = LogPipeline::Silent();
};

// Never destroyed: threads left running at process exit may still log while static objects go away.
Instance& TheInstance() {
    static Instance* instance = new Instance;
    return *instance;
}

}  // namespace

std::shared_ptr<LogPipeline> ProcessLog::Current() {
    Instance& instance = TheInstance();
    std::lock_guard lock(instance.mutex);
    return instance.pipeline;
}

void ProcessLog::Install(std::shared_ptr<LogPipeline> pipeline) {
    if (!pipeline) {
        pipeline = LogPipeline::Silent();
    }
    {
        Instance& instance = TheInstance();
        std::lock_guard lock(instance.mutex);
        instance.pipeline = std::move(pipeline);
    }
    Lumiq::Coord::CancellationCallbackErrorHandler::Install([](std::exception_ptr failure) {
        ForContext(std::string(kCancellationCallbackContext))
            .Error(std::move(failure), "A cancellation callback failed.");
    });
}

Logger ProcessLog::ForContext(std::string sourceContext) {
    return Logger(Current(), std::move(sourceContext));
}

bool ProcessLog::CloseAndFlush(std::chrono::milliseconds timeout) {
    return Current()->CloseAndFlush(timeout);
}

}  // namespace Lumiq::Log
