/*
 * Runs a worker's body on a detached thread and records in executeTask_ how it ended. StartAsync
 * runs the start-up step before it creates the thread, RunBody turns the body's return or
 * exception into an outcome, and StopAsync cancels stopping_ and waits for that outcome.
 */
#include "base/host/BackgroundWorker.hpp"

#include <stdexcept>
#include <thread>

#include "base/coord/OperationCanceledException.hpp"
#include "base/coord/ThreadRegistry.hpp"

namespace Lumiq::Host {

using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::OperationCanceledException;

BackgroundWorker::BackgroundWorker(std::string name) : name_(std::move(name)) {}

void BackgroundWorker::StartAsync(const CancellationToken& token) {
    token.ThrowIfCancellationRequested();
    std::shared_ptr<BackgroundWorker> self = weak_from_this().lock();
    if (!self) {
        throw std::logic_error("A BackgroundWorker must be owned by a std::shared_ptr");
    }
    // The exchange lets just one of several concurrent callers through. The flag stays set when
    // StartUp throws, so a failed worker cannot be started again.
    if (started_.exchange(true)) {
        throw std::logic_error("The worker " + name_ + " was already started");
    }
    try {
        StartUp();
    } catch (...) {
        // Without this outcome a later StopAsync would wait for a body that never runs.
        executeTask_.TrySetException(std::current_exception());
        throw;
    }
    std::thread([self] { self->RunBody(); }).detach();
}

void BackgroundWorker::RunBody() {
    Lumiq::Coord::ThreadRegistry::SetCurrentThreadName(name_);
    try {
        ExecuteAsync(stopping_.Token());
        executeTask_.TrySetResult();
        return;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // The handler runs before the outcome is set, so whoever waits on executeTask_ finds the
        // failure already reported.
        if (faultHandler_) {
            try {
                faultHandler_(name_, failure);
            } catch (...) {
                // The handler only logs and signals; nothing may escape the worker's thread.
            }
        }
        try {
            // Rethrown to sort it by type; a cancellation keeps its token, which StopAsync
            // compares with its own.
            std::rethrow_exception(failure);
        } catch (const OperationCanceledException& canceled) {
            executeTask_.TrySetCanceled(canceled.Token());
        } catch (...) {
            executeTask_.TrySetException(failure);
        }
    }
}

void BackgroundWorker::StopAsync(const CancellationToken& token) {
    if (!started_.load()) {
        return;
    }
    stopping_.Cancel();
    if (executeTask_.IsCompleted()) {
        return;
    }
    try {
        executeTask_.Wait(token);
    } catch (const OperationCanceledException& canceled) {
        // Wait throws the same type when the body itself ended by cancellation, which counts as a
        // normal stop and is swallowed.
        if (token.IsCancellationRequested() && canceled.Token() == token) {
            throw;  // the caller's deadline ran out before the body ended
        }
    } catch (...) {
        // The body's failure was reported to the fault handler when it happened.
    }
}

}  // namespace Lumiq::Host
