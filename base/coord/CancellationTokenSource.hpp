#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "base/coord/CancellationToken.hpp"
#include "base/coord/CancellationTokenRegistration.hpp"

namespace Lumiq::Coord {

namespace Detail {
class CancellationState;
}

// Owns a cancellation state and hands out tokens for it. Cancel may be called from any thread, any
// number of times; the first call runs the tokens' callbacks on the calling thread. Cancelling never
// throws: a callback's exception goes to CancellationCallbackErrorHandler.
//
// A linked source is cancelled as soon as any of its parent tokens is. CancelAfter arms (or re-arms)
// a deadline on the process's one timer thread, where the callbacks then run. Destroying a source
// detaches it from its parents and disarms its deadline; tokens already handed out stay valid but
// will no longer be cancelled by them.
class CancellationTokenSource {
  public:
    CancellationTokenSource();
    CancellationTokenSource(CancellationTokenSource&& other) noexcept;
    CancellationTokenSource& operator=(CancellationTokenSource&& other) noexcept;
    CancellationTokenSource(const CancellationTokenSource&) = delete;
    CancellationTokenSource& operator=(const CancellationTokenSource&) = delete;
    ~CancellationTokenSource();

    static CancellationTokenSource CreateLinkedTokenSource(std::initializer_list<CancellationToken> tokens);
    template <typename... Tokens>
    static CancellationTokenSource CreateLinkedTokenSource(const Tokens&... tokens) {
        return CreateLinkedTokenSource({CancellationToken(tokens)...});
    }

    // A fresh source that cancels itself once `duration` has passed, and also as soon as any of
    // `alsoWhen` is cancelled. For clean-up that must run after its caller gave up: pass the tokens
    // that should still end it early (never the caller's cancelled token).
    static CancellationTokenSource CreateBounded(std::chrono::nanoseconds duration,
                                                 std::initializer_list<CancellationToken> alsoWhen = {});

    CancellationToken Token() const { return CancellationToken(state_); }
    bool IsCancellationRequested() const noexcept;

    void Cancel() noexcept;
    // Cancels once the delay has passed (a delay of zero or less: at once, on the timer thread).
    // A later call replaces the earlier deadline; nothing happens once cancelled.
    void CancelAfter(std::chrono::nanoseconds delay);

  private:
    void Detach() noexcept;

    std::shared_ptr<Detail::CancellationState> state_;
    std::vector<CancellationTokenRegistration> links_;
    std::atomic<std::uint64_t> timerId_{0};
};

}  // namespace Lumiq::Coord
