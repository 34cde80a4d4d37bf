/*
 * Turns the text values of the host configuration into a typed settings record.
 * GetLumiqServerConfiguration walks the known keys in a fixed order and passes nearly all of them
 * through BindValue, which skips absent and empty values, runs a converter and wraps a failure
 * with the key and type. The converters rest on ParseInteger, which does the range checks for
 * plain numbers, access codes and numeric enumeration values. The first failure ends the binding.
 */
#include "app/lumiqhost/Configuration/ConfigurationExtensions.hpp"

#include <charconv>
#include <cstdint>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/lumiqhost/Configuration/ConfigurationException.hpp"
#include "base/text/AsciiCase.hpp"
#include "base/text/AsciiWhiteSpace.hpp"

namespace Lumiqhost::Configuration {

namespace {

// A decimal integer with an optional sign and white space around it, within [minimum, maximum].
std::int64_t ParseInteger(std::string_view text, std::int64_t minimum, std::int64_t maximum,
                          std::string_view typeName) {
    // Works on the sign and the magnitude separately, so that the full range can be checked
    // without signed overflow. For example " -12 " is trimmed, gives negative = true and magnitude
    // 12, and returns -12.
    std::string_view body = Lumiq::Text::TrimAsciiWhiteSpace(text);
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // The empty test matters for input such as "" or "-": from_chars would stop at the end of an
    // empty body, the check below would pass and the result would be 0.
    if (body.empty() || body.front() < '0' || body.front() > '9') {
        throw std::invalid_argument("'" + std::string(text) + "' is not a valid " + std::string(typeName) +
                                    ".");
    }
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), magnitude);
    // Tested before the range, so "12x" is reported as not valid. A number too long for 64 bits
    // still has its digits consumed to the end and goes on to the range error.
    if (end != body.data() + body.size()) {
        throw std::invalid_argument("'" + std::string(text) + "' is not a valid " + std::string(typeName) +
                                    ".");
    }
    // Computes the size of the minimum without negating it directly, which would overflow for the
    // lowest 64-bit value. For -2147483648 it takes 2147483647 and adds 1. With a minimum of 0 the
    // limit is 0, so "-0" is accepted and "-1" is out of range.
    const std::uint64_t negativeLimit = minimum < 0 ? static_cast<std::uint64_t>(-(minimum + 1)) + 1 : 0;
    const std::uint64_t limit = negative ? negativeLimit : static_cast<std::uint64_t>(maximum);
    if (error == std::errc::result_out_of_range || magnitude > limit) {
        throw std::out_of_range("Value was either too large or too small for " + std::string(typeName) + ".");
    }
    if (negative) {
        // Subtracts 1 before the cast and again after it, so the intermediate value fits:
        // magnitude 2147483648 becomes -2147483647 - 1 = -2147483648. Zero is split off because
        // magnitude - 1 would wrap round.
        return magnitude == 0 ? 0 : -static_cast<std::int64_t>(magnitude - 1) - 1;
    }
    return static_cast<std::int64_t>(magnitude);
}

// An enumeration: a member name (any case) or any signed 32-bit decimal number.
template <typename Enum, std::size_t N>
Enum ParseEnumeration(std::string_view text, const Enum (&members)[N], std::string_view typeName) {
    // Names are tried first and numbers second. A number is cast without being looked up among the
    // members, so a value outside the list can come back and callers must not assume a listed
    // member.
    std::string_view name = Lumiq::Text::TrimAsciiWhiteSpace(text);
    for (Enum member : members) {
        if (Lumiq::Text::EqualsIgnoreCaseAscii(name, Name(member))) {
            return member;
        }
    }
    if (!name.empty() &&
        (name.front() == '+' || name.front() == '-' || (name.front() >= '0' && name.front() <= '9'))) {
        // Passes the untrimmed text, so an error message quotes the value as it was written;
        // ParseInteger trims it again.
        return static_cast<Enum>(ParseInteger(text, std::numeric_limits<std::int32_t>::min(),
                                              std::numeric_limits<std::int32_t>::max(), typeName));
    }
    throw std::invalid_argument("Requested value '" + std::string(text) + "' was not found in " +
                                std::string(typeName) + ".");
}

// These type names are used only in the texts of error messages.
constexpr std::string_view kRunModeType = "Lumiqhost::Configuration::RunMode";
constexpr std::string_view kLogLevelType = "Lumiqhost::Configuration::LumiqServerLogLevel";
constexpr std::string_view kUInt16Type = "std::uint16_t";
constexpr std::string_view kInt32Type = "std::int32_t";
constexpr std::string_view kUInt32Type = "std::uint32_t";

// The settings of the six hidden-property access codes, in the record's order.
constexpr std::string_view kAccessCodeKeys[] = {"FixedMovieAccessCode",          "ContinuousAfModeAccessCode",
                                                "EvfViewTypeAccessCode",         "MovieServoAfAccessCode",
                                                "AutoPowerOffSettingAccessCode", "TempStatusAccessCode"};

// The members whose names are accepted. A member left out of these tables could still be set by
// its number, but not by its name.
constexpr RunMode kRunModes[] = {RunMode::InterActiveOnly, RunMode::ServerOnly, RunMode::ServerInterActive,
                                 RunMode::Diagnostics, RunMode::DiagnosticsRepl};
constexpr LumiqServerLogLevel kLogLevels[] = {LumiqServerLogLevel::Trace, LumiqServerLogLevel::Debug,
                                              LumiqServerLogLevel::Info, LumiqServerLogLevel::Warning,
                                              LumiqServerLogLevel::Error};

// Converts the key's value when it is present and not empty; a failure names the key and the type.
template <typename Convert>
void BindValue(const HostConfiguration& configuration, std::string_view key, std::string_view typeName,
               Convert convert) {
    // A key without a value looks the same as an absent one here. A value of only white space is
    // not empty, so it reaches the converter and fails there.
    std::optional<std::string> value = configuration.GetValue(key);
    if (!value.has_value() || value->empty()) {
        return;
    }
    try {
        convert(*value);
    } catch (...) {
        // Has to be called inside the handler, because it attaches the exception being handled as
        // the nested cause. The converter also calls the setter, so an exception from the setter
        // is wrapped in the same way.
        std::throw_with_nested(ConfigurationException("Failed to convert configuration value at '" +
                                                      std::string(key) + "' to type '" +
                                                      std::string(typeName) + "'."));
    }
}

// Admits the whole signed range, so a negative number of seconds converts without an error at this
// step.
std::int32_t ParseInt32(std::string_view text) {
    return static_cast<std::int32_t>(ParseInteger(text, std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max(), kInt32Type));
}

// An access code is a key: a value that does not convert is refused without repeating it.
std::uint32_t ParseAccessCode(std::string_view text) {
    try {
        return static_cast<std::uint32_t>(
            ParseInteger(text, 0, std::numeric_limits<std::uint32_t>::max(), kUInt32Type));
    } catch (const std::exception&) {
        // A plain throw, not a nested one: ParseInteger's message quotes the text, and nesting it
        // would carry the access code into the error chain that BindValue builds.
        throw std::invalid_argument("The value is not a decimal number from 0 to 4294967295.");
    }
}

}  // namespace

LumiqServerConfiguration ConfigurationExtensions::GetLumiqServerConfiguration(
    const HostConfiguration& configuration) {
    if (!configuration.HasChildren()) {
        throw ConfigurationException("Failed to load LumiqServerConfiguration from configuration.");
    }
    // Filled locally and returned only at the end, so a failed conversion never hands the caller a
    // partly bound record.
    LumiqServerConfiguration settings;
    BindValue(configuration, "RunMode", kRunModeType, [&](const std::string& text) {
        settings.SetRunMode(ParseEnumeration(text, kRunModes, kRunModeType));
    });
    BindValue(configuration, "Port", kUInt16Type, [&](const std::string& text) {
        // 0 is allowed because only the server run modes need a port, and AddServerMode checks
        // that. 65536 fails as out of range before the cast could cut it down to 0.
        settings.SetPort(static_cast<std::uint16_t>(ParseInteger(text, 0, 65535, kUInt16Type)));
    });
    BindValue(configuration, "LogLevel", kLogLevelType, [&](const std::string& text) {
        settings.SetLogLevel(ParseEnumeration(text, kLogLevels, kLogLevelType));
    });
    // Bypasses BindValue, which would drop an empty string. A key present without a value yields
    // no optional value and leaves the default.
    if (std::optional<std::string> scriptPath = configuration.GetValue("ScriptPath")) {
        settings.SetScriptPath(std::move(scriptPath));
    }
    BindValue(configuration, "CameraKeepAliveIntervalSeconds", kInt32Type,
              [&](const std::string& text) { settings.SetCameraKeepAliveIntervalSeconds(ParseInt32(text)); });
    BindValue(configuration, "CommandTimeoutSeconds", kInt32Type,
              [&](const std::string& text) { settings.SetCommandTimeoutSeconds(ParseInt32(text)); });
    BindValue(configuration, "EdsdkWatchdogTimeoutSeconds", kInt32Type,
              [&](const std::string& text) { settings.SetEdsdkWatchdogTimeoutSeconds(ParseInt32(text)); });
    BindValue(configuration, "EdsdkWatchdogAbortGraceSeconds", kInt32Type,
              [&](const std::string& text) { settings.SetEdsdkWatchdogAbortGraceSeconds(ParseInt32(text)); });
    BindValue(configuration, "SdkShutdownTimeoutSeconds", kInt32Type,
              [&](const std::string& text) { settings.SetSdkShutdownTimeoutSeconds(ParseInt32(text)); });
    // The index links each key to its slot in the record, so the key table and the order that
    // SetHiddenPropertyAccessCode expects must change together.
    for (std::size_t i = 0; i < std::size(kAccessCodeKeys); ++i) {
        BindValue(configuration, kAccessCodeKeys[i], kUInt32Type, [&](const std::string& text) {
            settings.SetHiddenPropertyAccessCode(i, ParseAccessCode(text));
        });
    }
    return settings;
}

}  // namespace Lumiqhost::Configuration
