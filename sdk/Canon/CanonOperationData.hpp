#pragma once

#include <memory>
#include <optional>
#include <type_traits>

namespace Lumiqhost::Canon {

// How an operation's typed outcome is held. Plain value data (numbers, flags, enumerations, small
// trivially copyable records) has no absent state: it starts as its zero value and always counts as
// present. Object data (texts, lists, records that own memory, pointers) is absent until the
// operation's function sets it; a null smart pointer counts as absent too.
template <class T>
inline constexpr bool kIsPlainValueData = std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>;

template <class T>
using CanonOperationDataStorage = std::conditional_t<kIsPlainValueData<T>, T, std::optional<T>>;

namespace Detail {

template <class T>
struct IsNullablePointer : std::false_type {};
template <class T>
struct IsNullablePointer<std::shared_ptr<T>> : std::true_type {};
template <class T, class D>
struct IsNullablePointer<std::unique_ptr<T, D>> : std::true_type {};
template <class T>
struct IsNullablePointer<T*> : std::true_type {};

}  // namespace Detail

template <class T>
bool IsCanonOperationDataPresent(const CanonOperationDataStorage<T>& data) noexcept {
    if constexpr (kIsPlainValueData<T>) {
        return true;
    } else if constexpr (Detail::IsNullablePointer<T>::value) {
        return data.has_value() && *data != nullptr;
    } else {
        return data.has_value();
    }
}

}  // namespace Lumiqhost::Canon
