#pragma once

#include <cstddef>
#include <stdexcept>
#include <utility>

namespace Lumiqhost::Canon::State {

// Calls action(element, index) for each element of `source` in order, the index counting from 0.
// A null `source` or `action` (pointer forms) throws std::invalid_argument naming "source" or "action".
struct EnumerableExtensions {
    template <class Range, class Action>
    static void ForEach(const Range& source, Action&& action) {
        std::size_t index = 0;
        for (const auto& element : source) {
            action(element, index++);
        }
    }

    template <class Range, class Action>
    static void ForEach(const Range* source, Action&& action) {
        if (source == nullptr) {
            throw std::invalid_argument("Value cannot be null. (Parameter 'source')");
        }
        if constexpr (requires { action == nullptr; }) {
            if (action == nullptr) {
                throw std::invalid_argument("Value cannot be null. (Parameter 'action')");
            }
        }
        ForEach(*source, std::forward<Action>(action));
    }
};

}  // namespace Lumiqhost::Canon::State
