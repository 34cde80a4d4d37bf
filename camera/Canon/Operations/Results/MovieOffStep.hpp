/*
 * Gives each stage of a movie stop a number and a fixed text, which ToLogValue joins into one log
 * value.
 */
#pragma once

#include <cstdint>
#include <string>

#include "base/log/LogValue.hpp"

namespace Lumiqhost::Canon::Operations::Results {

// The last step of a movie stop that succeeded.
enum class MovieOffStep : std::int32_t {
    None = 0,
    StopRecording = 1,
    GetMovieMode = 2,
    DisableMovieMode = 3,
    SetSaveTo = 4,
    SetCapacity = 5,
};

inline const char* Name(MovieOffStep step) noexcept {
    switch (step) {
        case MovieOffStep::None:
            return "None";
        case MovieOffStep::StopRecording:
            return "StopRecording";
        case MovieOffStep::GetMovieMode:
            return "GetMovieMode";
        case MovieOffStep::DisableMovieMode:
            return "DisableMovieMode";
        case MovieOffStep::SetSaveTo:
            return "SetSaveTo";
        case MovieOffStep::SetCapacity:
            return "SetCapacity";
    }
    // Reached only by a number outside 0 to 5, such as a cast 9; with no default case, the
    // compiler can still warn about an enumerator that lacks a text.
    return "";
}

inline Lumiq::Log::LogValue ToLogValue(MovieOffStep step) {
    return Lumiq::Log::LogValue::Enumeration(Name(step), step);
}

}  // namespace Lumiqhost::Canon::Operations::Results
