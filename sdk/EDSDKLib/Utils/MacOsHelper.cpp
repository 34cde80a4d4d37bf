#include "sdk/EDSDKLib/Utils/MacOsHelper.hpp"

#include <string>

#include "sdk/EDSDKLib/LazyLibrary.hpp"

namespace EDSDKLib::Utils {

namespace {

using GetCurrentFn = void* (*)();
using RunInModeFn = std::int32_t (*)(const void* mode, double seconds,
                                     unsigned char returnAfterSourceHandled);
using IsWaitingFn = unsigned char (*)(void* runLoop);
using WakeUpFn = void (*)(void* runLoop);
using StringCreateFn = const void* (*)(const void* allocator, const char* text, std::uint32_t encoding);

// Never destroyed: the main loop may still pump the run loop while the process exits.
LazyLibrary& CoreFoundation() {
    static LazyLibrary* const library = new LazyLibrary{std::string(MacOsHelper::kCoreFoundationPath)};
    return *library;
}

// Created once per process, never released.
const void* DefaultMode() {
    static const void* mode = MacOsHelper::CFStringCreateWithCString(
        nullptr, std::string(MacOsHelper::kDefaultRunLoopMode).c_str(), MacOsHelper::kCFStringEncodingUTF8);
    return mode;
}

}  // namespace

void* MacOsHelper::CFRunLoopGetCurrent() {
    return CoreFoundation().Bind<GetCurrentFn>("CFRunLoopGetCurrent")();
}

MacOsHelper::CFRunLoopExitReason MacOsHelper::CFRunLoopRunInMode(const void* mode, double seconds,
                                                                 bool returnAfterSourceHandled) {
    const std::int32_t reason = CoreFoundation().Bind<RunInModeFn>("CFRunLoopRunInMode")(
        mode, seconds, returnAfterSourceHandled ? 1 : 0);
    return static_cast<CFRunLoopExitReason>(reason);
}

bool MacOsHelper::CFRunLoopIsWaiting(void* runLoop) {
    return CoreFoundation().Bind<IsWaitingFn>("CFRunLoopIsWaiting")(runLoop) != 0;
}

void MacOsHelper::CFRunLoopWakeUp(void* runLoop) {
    CoreFoundation().Bind<WakeUpFn>("CFRunLoopWakeUp")(runLoop);
}

const void* MacOsHelper::CFStringCreateWithCString(const void* allocator, const char* text,
                                                   std::uint32_t encoding) {
    return CoreFoundation().Bind<StringCreateFn>("CFStringCreateWithCString")(allocator, text, encoding);
}

MacOsHelper::RunLoopPumpResult MacOsHelper::CallRunLoop() {
    void* runLoop = CFRunLoopGetCurrent();
    const CFRunLoopExitReason reason = CFRunLoopRunInMode(DefaultMode(), kRunLoopSeconds, false);
    return PumpWakeUps(
        reason, [runLoop] { return CFRunLoopIsWaiting(runLoop); }, [runLoop] { CFRunLoopWakeUp(runLoop); });
}

MacOsHelper::RunLoopPumpResult MacOsHelper::PumpWakeUps(CFRunLoopExitReason exitReason,
                                                        const std::function<bool()>& isWaiting,
                                                        const std::function<void()>& wakeUp) {
    if (!isWaiting()) {
        return RunLoopPumpResult{exitReason, 0, false};
    }
    for (int attempt = 1; attempt <= kMaxWakeUps; ++attempt) {
        wakeUp();
        if (!isWaiting()) {
            return RunLoopPumpResult{exitReason, attempt, false};
        }
    }
    return RunLoopPumpResult{exitReason, kMaxWakeUps, true};
}

std::string_view Name(MacOsHelper::CFRunLoopExitReason value) noexcept {
    switch (value) {
        case MacOsHelper::CFRunLoopExitReason::Finished:
            return "Finished";
        case MacOsHelper::CFRunLoopExitReason::Stopped:
            return "Stopped";
        case MacOsHelper::CFRunLoopExitReason::TimedOut:
            return "TimedOut";
        case MacOsHelper::CFRunLoopExitReason::HandledSource:
            return "HandledSource";
    }
    return {};
}

}  // namespace EDSDKLib::Utils
