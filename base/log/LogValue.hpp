#pragma once
// The value of one log-event property, captured when the event is written (never a reference to the
// caller's object). Values render as the system's peers render them (see LogValueRenderer).
//
// Conversion of an argument to a LogValue (MakeLogValue) looks, in order, for:
//   1. a function `ToLogValue(const T&)` found by argument-dependent lookup. This is the customisation
//      point: every enumeration that is logged provides one next to it, naming its member:
//        inline Lumiq::Log::LogValue ToLogValue(CmdType v) {
//            return Lumiq::Log::LogValue::Enumeration(CmdTypeName(v), v);
//        }
//   2. a specialisation of LogValueTraits<T> with `static LogValue From(const T&)`;
//   3. the built-in conversions: bool, integers, floating point, char and strings, file-system paths
//      (their text), nullptr, std::optional, std::chrono durations (time spans), system_clock time points
//      (UTC date-times), std::exception_ptr and std::exception (their text), LogValue itself, and ranges
//      of any of these (sequences).
// A type with none of these does not compile.

#include <chrono>
#include <concepts>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace Lumiq::Log {

// An instant shown in UTC or in the machine's local time.
struct LogDateTime {
    enum class Kind : std::uint8_t { Utc, Local };
    std::chrono::system_clock::time_point instant{};
    Kind kind = Kind::Utc;
};

// An integer with the width and signedness of the type it came from (hex renders that width).
struct LogInteger {
    std::uint64_t bits = 0;  // two's complement for negative values
    std::uint8_t size = 4;   // bytes: 1, 2, 4 or 8
    bool isSigned = true;

    template <std::integral T>
    static constexpr LogInteger From(T value) noexcept {
        return LogInteger{static_cast<std::uint64_t>(value), static_cast<std::uint8_t>(sizeof(T)),
                          std::is_signed_v<T>};
    }
    constexpr bool IsNegative() const noexcept { return isSigned && static_cast<std::int64_t>(bits) < 0; }
};

struct LogFloating {
    double value = 0.0;
    bool isSingle = false;  // came from a float: shortest form of the float, not of the double
};

// An enumeration member: its name, or an empty name for a value that has none (rendered as the number).
struct LogEnumeration {
    std::string name;
    LogInteger underlying;
};

// A time span in ticks of 100 ns.
struct LogTimeSpan {
    std::int64_t ticks = 0;
};

// The text of an exception (type, message, inner exceptions).
struct LogExceptionText {
    std::string text;
};

class LogValue {
  public:
    enum class Kind : std::uint8_t {
        Null,
        Boolean,
        Integer,
        Floating,
        String,
        Enumeration,
        DateTime,
        TimeSpan,
        Sequence,
        Exception
    };

    using Storage = std::variant<std::monostate, bool, LogInteger, LogFloating, std::string, LogEnumeration,
                                 LogDateTime, LogTimeSpan, std::vector<LogValue>, LogExceptionText>;

    LogValue() noexcept = default;  // null
    explicit LogValue(Storage storage) : storage_(std::move(storage)) {}

    static LogValue Null() { return LogValue(); }
    static LogValue Boolean(bool value) { return LogValue(Storage(value)); }
    template <std::integral T>
    static LogValue Integer(T value) {
        return LogValue(Storage(LogInteger::From(value)));
    }
    static LogValue Floating(double value, bool isSingle = false) {
        return LogValue(Storage(LogFloating{value, isSingle}));
    }
    static LogValue String(std::string value) { return LogValue(Storage(std::move(value))); }
    template <class E>
    requires std::is_enum_v<E>
    static LogValue Enumeration(std::string_view memberName, E value) {
        return LogValue(Storage(LogEnumeration{
            std::string(memberName), LogInteger::From(static_cast<std::underlying_type_t<E>>(value))}));
    }
    static LogValue DateTime(LogDateTime value) { return LogValue(Storage(value)); }
    static LogValue TimeSpan(std::int64_t ticks) { return LogValue(Storage(LogTimeSpan{ticks})); }
    static LogValue Sequence(std::vector<LogValue> items) { return LogValue(Storage(std::move(items))); }
    static LogValue Exception(std::string text) {
        return LogValue(Storage(LogExceptionText{std::move(text)}));
    }
    static LogValue Exception(const std::exception_ptr& exception);
    static LogValue Exception(const std::exception& exception);

    Kind GetKind() const noexcept { return static_cast<Kind>(storage_.index()); }
    bool IsNull() const noexcept { return GetKind() == Kind::Null; }
    const Storage& Data() const noexcept { return storage_; }

    // The text of a String value; nullptr for any other kind.
    const std::string* AsString() const noexcept { return std::get_if<std::string>(&storage_); }

    friend bool operator==(const LogValue&, const LogValue&) = default;

  private:
    Storage storage_;
};

inline bool operator==(const LogDateTime& a, const LogDateTime& b) {
    return a.instant == b.instant && a.kind == b.kind;
}
inline bool operator==(const LogInteger& a, const LogInteger& b) {
    return a.bits == b.bits && a.size == b.size && a.isSigned == b.isSigned;
}
inline bool operator==(const LogFloating& a, const LogFloating& b) {
    return a.value == b.value && a.isSingle == b.isSingle;
}
inline bool operator==(const LogEnumeration& a, const LogEnumeration& b) {
    return a.name == b.name && a.underlying == b.underlying;
}
inline bool operator==(const LogTimeSpan& a, const LogTimeSpan& b) {
    return a.ticks == b.ticks;
}
inline bool operator==(const LogExceptionText& a, const LogExceptionText& b) {
    return a.text == b.text;
}

// Primary template: specialise with `static LogValue From(const T&)` for a type of your own.
template <class T, class Enable = void>
struct LogValueTraits;

template <class T>
LogValue MakeLogValue(const T& value);

namespace Detail {

template <class T>
concept HasAdlToLogValue = requires(const T& v) {
    { ToLogValue(v) } -> std::convertible_to<LogValue>;
};

template <class T>
concept HasLogValueTraits = requires(const T& v) {
    { LogValueTraits<T>::From(v) } -> std::convertible_to<LogValue>;
};

template <class T>
concept StringLike = std::is_convertible_v<const T&, std::string_view> && !std::is_same_v<T, std::nullptr_t>;

template <class T>
concept SequenceLike = std::ranges::input_range<const T> && !StringLike<T>;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsDuration : std::false_type {};
template <class R, class P>
struct IsDuration<std::chrono::duration<R, P>> : std::true_type {};

template <class T>
struct IsSystemTimePoint : std::false_type {};
template <class D>
struct IsSystemTimePoint<std::chrono::time_point<std::chrono::system_clock, D>> : std::true_type {};

template <class T>
LogValue BuiltInLogValue(const T& value) {
    if constexpr (std::is_same_v<T, LogValue>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool>) {
        return LogValue::Boolean(value);
    } else if constexpr (std::is_same_v<T, char>) {
        return LogValue::String(std::string(1, value));
    } else if constexpr (std::is_integral_v<T>) {
        return LogValue::Integer(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return LogValue::Floating(static_cast<double>(value), std::is_same_v<T, float>);
    } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
        return LogValue::Null();
    } else if constexpr (std::is_pointer_v<T> && StringLike<T>) {
        return value == nullptr ? LogValue::Null() : LogValue::String(std::string(value));
    } else if constexpr (StringLike<T>) {
        return LogValue::String(std::string(std::string_view(value)));
    } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
        return LogValue::String(value.string());  // a path is its text, not a sequence of its parts
    } else if constexpr (IsOptional<T>::value) {
        return value.has_value() ? MakeLogValue(*value) : LogValue::Null();
    } else if constexpr (IsDuration<T>::value) {
        using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
        return LogValue::TimeSpan(std::chrono::duration_cast<Ticks>(value).count());
    } else if constexpr (IsSystemTimePoint<T>::value) {
        return LogValue::DateTime(
            LogDateTime{std::chrono::time_point_cast<std::chrono::system_clock::duration>(value),
                        LogDateTime::Kind::Utc});
    } else if constexpr (std::is_same_v<T, LogDateTime>) {
        return LogValue::DateTime(value);
    } else if constexpr (std::is_same_v<T, std::exception_ptr>) {
        return value ? LogValue::Exception(value) : LogValue::Null();
    } else if constexpr (std::is_base_of_v<std::exception, T>) {
        return LogValue::Exception(static_cast<const std::exception&>(value));
    } else if constexpr (SequenceLike<T>) {
        std::vector<LogValue> items;
        if constexpr (std::ranges::sized_range<const T>) {
            items.reserve(std::ranges::size(value));
        }
        for (const auto& item : value) {
            items.push_back(MakeLogValue(item));
        }
        return LogValue::Sequence(std::move(items));
    } else {
        static_assert(!std::is_enum_v<T>,
                      "log an enumeration by its member name: provide ToLogValue(E) next to the enumeration");
        static_assert(std::is_enum_v<T>,
                      "no log value conversion: provide ToLogValue(const T&) or LogValueTraits<T>");
        return LogValue();
    }
}

}  // namespace Detail

template <class T>
LogValue MakeLogValue(const T& value) {
    if constexpr (Detail::HasAdlToLogValue<T>) {
        return ToLogValue(value);
    } else if constexpr (Detail::HasLogValueTraits<T>) {
        return LogValueTraits<T>::From(value);
    } else {
        return Detail::BuiltInLogValue<T>(value);
    }
}

}  // namespace Lumiq::Log
