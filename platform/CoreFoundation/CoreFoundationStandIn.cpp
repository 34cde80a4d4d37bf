// The five CoreFoundation functions the main loop's run-loop pass uses. A run loop here belongs to its
// thread and has no sources, so a run returns "finished" at once and the loop is never left waiting;
// wake-ups are counted and otherwise have nothing to wake.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#define LUMIQ_CF_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr std::int32_t kCFRunLoopRunFinished = 1;
constexpr std::uint32_t kCFStringEncodingUTF8 = 0x08000100;

struct RunLoop {
    std::atomic<bool> waiting{false};
    std::atomic<std::uint64_t> wakeUps{0};
};

struct String {
    char* text;
};

}  // namespace

LUMIQ_CF_EXPORT void* CFRunLoopGetCurrent() {
    thread_local RunLoop runLoop;
    return &runLoop;
}

LUMIQ_CF_EXPORT std::int32_t CFRunLoopRunInMode(const void* /*mode*/, double /*seconds*/,
                                                unsigned char /*returnAfterSourceHandled*/) {
    return kCFRunLoopRunFinished;
}

LUMIQ_CF_EXPORT unsigned char CFRunLoopIsWaiting(void* runLoop) {
    return runLoop != nullptr && static_cast<RunLoop*>(runLoop)->waiting.load() ? 1 : 0;
}

LUMIQ_CF_EXPORT void CFRunLoopWakeUp(void* runLoop) {
    if (runLoop != nullptr) {
        static_cast<RunLoop*>(runLoop)->wakeUps.fetch_add(1);
    }
}

// Only UTF-8 is understood; any other encoding gives null, as an unconvertible text does.
LUMIQ_CF_EXPORT const void* CFStringCreateWithCString(const void* /*allocator*/, const char* text,
                                                      std::uint32_t encoding) {
    if (text == nullptr || encoding != kCFStringEncodingUTF8) {
        return nullptr;
    }
    const std::size_t length = std::strlen(text);
    char* copy = new (std::nothrow) char[length + 1];
    if (copy == nullptr) {
        return nullptr;
    }
    std::memcpy(copy, text, length + 1);
    return new (std::nothrow) String{copy};
}
