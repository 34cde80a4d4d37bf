#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace Lumiqhost::Canon::Events::Download {

// How one download ended, as the monitor reports it to a waiter. An immutable record (value equality
// over all members). `FilePath` is the camera's file name as reported, not the path on disk; `LocalPath`
// is the file the download wrote (empty unless it succeeded), which may differ from FilePath beyond
// its folder (a camera name with folder parts is saved under its last part). `Success`
// is true only for an end reported as completed; `WasCancelled` only for one the processor saw as a
// cancellation.
struct DownloadCompletionResult {
    std::chrono::system_clock::time_point StartedAtUtc;
    std::chrono::system_clock::time_point CompletedAtUtc;
    std::int64_t Bytes = 0;
    std::string FilePath;
    bool Success = false;
    bool WasCancelled = false;
    std::string LocalPath;

    std::chrono::system_clock::duration Duration() const { return CompletedAtUtc - StartedAtUtc; }

    friend bool operator==(const DownloadCompletionResult&, const DownloadCompletionResult&) = default;
};

}  // namespace Lumiqhost::Canon::Events::Download
