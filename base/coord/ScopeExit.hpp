#pragma once

#include <type_traits>
#include <utility>

namespace Lumiq::Coord {

// Runs a callable when the enclosing scope ends, on every path (return, exception). Neither copied nor
// moved: it belongs to one scope. The callable runs from a destructor, so it must not throw.
template <typename Action>
class ScopeExit {
  public:
    explicit ScopeExit(Action action) noexcept(std::is_nothrow_move_constructible_v<Action>)
        : action_(std::move(action)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() { action_(); }

  private:
    Action action_;
};

template <typename Action>
ScopeExit(Action) -> ScopeExit<Action>;

}  // namespace Lumiq::Coord
