#include "base/coord/CancellationCallbackErrorHandler.hpp"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace Lumiq::Coord {

namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<const CancellationCallbackErrorHandler::Handler> handler;  // guarded by mutex
};

// Never destroyed: callbacks may fail on threads that run while the process exits.
Installed& TheInstalled() {
    static Installed* const installed = new Installed;
    return *installed;
}

std::string TextOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "an exception not derived from std::exception";
    }
}

void WriteToStandardError(const std::exception_ptr& failure) noexcept {
    try {
        const std::string line = "A cancellation callback failed: " + TextOf(failure) + "\n";
        std::fputs(line.c_str(), stderr);
    } catch (...) {
        // Out of memory while describing a failure: there is nowhere left to report it.
    }
}

}  // namespace

void CancellationCallbackErrorHandler::Install(Handler handler) {
    auto next = handler ? std::make_shared<const Handler>(std::move(handler)) : nullptr;
    Installed& installed = TheInstalled();
    std::lock_guard lock(installed.mutex);
    installed.handler.swap(next);
}

void CancellationCallbackErrorHandler::Report(std::exception_ptr failure) noexcept {
    std::shared_ptr<const Handler> handler;
    {
        Installed& installed = TheInstalled();
        std::lock_guard lock(installed.mutex);
        handler = installed.handler;
    }
    if (!handler) {
        WriteToStandardError(failure);
        return;
    }
    try {
        (*handler)(failure);
    } catch (...) {
        // The handler itself failed: the original failure must not be lost.
        WriteToStandardError(failure);
    }
}

}  // namespace Lumiq::Coord
