#pragma once

#include <memory>

namespace Lumiqhost::Utils {

// A shared_ptr to `object` that owns nothing: for an object that outlives every holder (a process-wide
// instance such as the system clock), handed to a constructor that takes a shared_ptr. Destroying the
// last copy leaves the object alone.
template <typename T>
std::shared_ptr<T> NonOwning(T* object) {
    return std::shared_ptr<T>(object, [](T*) {});
}

}  // namespace Lumiqhost::Utils
