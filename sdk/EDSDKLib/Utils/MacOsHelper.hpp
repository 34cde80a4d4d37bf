#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "base/log/LogValue.hpp"

namespace EDSDKLib::Utils {

// One short pass of the calling thread's run loop, so that the SDK can deliver its events, followed by
// wake-ups while the run loop still reports itself waiting. The CoreFoundation functions are bound on
// first use from the system framework (on Linux: the stand-in in the bundle's Frameworks folder).
// CallRunLoop runs on the process main thread only (a run loop belongs to its thread), under the EDSDK
// lock. A missing library or function throws NativeLibraryException.
class MacOsHelper {
  public:
    enum class CFRunLoopExitReason : std::int32_t {
        Finished = 1,
        Stopped = 2,
        TimedOut = 3,
        HandledSource = 4,
    };

    struct RunLoopPumpResult {
        std::optional<CFRunLoopExitReason> ExitReason;  // always set by CallRunLoop
        int WakeUpAttempts = 0;                         // 0 to kMaxWakeUps
        bool StillWaiting = false;                      // still waiting after the last wake-up
        friend bool operator==(const RunLoopPumpResult&, const RunLoopPumpResult&) = default;
    };

    static constexpr std::string_view kCoreFoundationPath =
        "/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation";
    static constexpr std::string_view kDefaultRunLoopMode = "kCFRunLoopDefaultMode";
    static constexpr std::uint32_t kCFStringEncodingUTF8 = 0x08000100;
    static constexpr double kRunLoopSeconds = 0.001;
    static constexpr int kMaxWakeUps = 8;

    static void* CFRunLoopGetCurrent();
    static CFRunLoopExitReason CFRunLoopRunInMode(const void* mode, double seconds,
                                                  bool returnAfterSourceHandled);
    static bool CFRunLoopIsWaiting(void* runLoop);
    static void CFRunLoopWakeUp(void* runLoop);
    static const void* CFStringCreateWithCString(const void* allocator, const char* text,
                                                 std::uint32_t encoding);

    static RunLoopPumpResult CallRunLoop();
    // The wake-up rule with the run loop's two actions passed in.
    static RunLoopPumpResult PumpWakeUps(CFRunLoopExitReason exitReason,
                                         const std::function<bool()>& isWaiting,
                                         const std::function<void()>& wakeUp);
};

std::string_view Name(MacOsHelper::CFRunLoopExitReason value) noexcept;
inline Lumiq::Log::LogValue ToLogValue(MacOsHelper::CFRunLoopExitReason value) {
    return Lumiq::Log::LogValue::Enumeration(Name(value), value);
}

}  // namespace EDSDKLib::Utils
