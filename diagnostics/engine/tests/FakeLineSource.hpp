#pragma once

#include <atomic>
#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "diagnostics/engine/Protocol/IDiagnosticsLineSource.hpp"

namespace Lumiqhost::Diagnostics {

// Lines held in memory, as a script runner feeds a request reader; counts the reads that got past the
// token check. One reader at a time; Reads from any thread.
class FakeLineSource final : public Protocol::IDiagnosticsLineSource {
  public:
    explicit FakeLineSource(std::deque<std::string> lines) : lines_(std::move(lines)) {}

    std::optional<std::string> ReadLineAsync(const Lumiq::Coord::CancellationToken& token) override {
        token.ThrowIfCancellationRequested();
        reads_.fetch_add(1);
        if (lines_.empty()) {
            return std::nullopt;
        }
        std::string line = std::move(lines_.front());
        lines_.pop_front();
        return line;
    }

    int Reads() const noexcept { return reads_.load(); }

  private:
    std::deque<std::string> lines_;
    std::atomic<int> reads_{0};
};

}  // namespace Lumiqhost::Diagnostics
