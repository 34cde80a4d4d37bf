#pragma once
// Appending text to a file with retries while the file is briefly unavailable (the movie-progress
// lines). No lock: appends of several callers to one file are not ordered among themselves.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>

#include "base/coord/CancellationToken.hpp"

namespace Lumiqhost::Utils {

class FileOperationRetry {
  public:
    // The pause between two attempts; Sleep unless a test passes its own.
    using DelayFunction =
        std::function<void(std::chrono::milliseconds, const Lumiq::Coord::CancellationToken&)>;

    // Appends `text` (UTF-8, no byte-order mark) to the file at `path`, creating it when missing. An
    // input/output failure (a missing folder, a full disk, a busy file) is retried after `delayMs`, at
    // most `retries` times, so at most retries + 1 attempts; the last failure then propagates as
    // std::filesystem::filesystem_error. Anything else propagates at once: a cancellation
    // (OperationCanceledException), an empty path or one with a NUL (std::invalid_argument), a denied
    // access such as a folder or a read-only file at `path` (filesystem_error).
    static void AppendAllTextWithRetryAsync(const std::filesystem::path& path, std::string_view text,
                                            const Lumiq::Coord::CancellationToken& token, int retries,
                                            int delayMs, const DelayFunction& delay = {});
};

}  // namespace Lumiqhost::Utils
