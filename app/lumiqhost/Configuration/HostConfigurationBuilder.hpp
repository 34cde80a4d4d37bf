#pragma once
// Assembles the host configuration from its sources; each source added later overrides an earlier one
// for the same key (compared without regard to case).
//
// CreateDefault builds the process's configuration in the fixed order: the host's own keys
// ("applicationName", "contentRoot", "environment"), then "appsettings.json" and
// "appsettings.<environment>.json" from the content root (both optional), then the environment variables
// ("__" in a name stands for ":"), then the command line. The environment name is the command line's
// "environment" value, else the variable LUMIQHOST_ENVIRONMENT, else "Production".
//
// Command-line forms: "key=value", "--key=value", "/key=value", "--key value", "/key value". Anything else
// (a bare word, a single-dash switch, a switch without a following value) is ignored.
//
// Settings files allow comments and trailing commas; their root must be an object; nested objects
// flatten to "section:key" and array items to "section:0". A file that cannot be read or parsed, or that
// repeats a key, throws ConfigurationException (nested over the cause).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/lumiqhost/Configuration/HostConfiguration.hpp"

namespace Lumiqhost::Configuration {

struct HostConfigurationSources {
    std::vector<std::string> commandLineArguments;  // without the program name
    std::filesystem::path contentRoot;              // the working directory when empty
    std::vector<std::string> environmentVariables;  // "NAME=value" entries
    std::string applicationName = "Lumiqhost";
};

class HostConfigurationBuilder {
  public:
    static constexpr std::string_view kEnvironmentVariable = "LUMIQHOST_ENVIRONMENT";
    static constexpr std::string_view kDefaultEnvironmentName = "Production";

    HostConfigurationBuilder& AddValue(std::string_view key, std::optional<std::string> value);
    // A missing optional file adds nothing; a missing required file throws ConfigurationException.
    HostConfigurationBuilder& AddJsonFile(const std::filesystem::path& path, bool optional = true);
    HostConfigurationBuilder& AddEnvironmentVariables(const std::vector<std::string>& variables);
    HostConfigurationBuilder& AddCommandLine(const std::vector<std::string>& arguments);

    const HostConfiguration& Configuration() const noexcept { return configuration_; }
    HostConfiguration Build() const { return configuration_; }

    static HostConfiguration CreateDefault(const HostConfigurationSources& sources);
    // The process's environment ("NAME=value" entries of environ).
    static std::vector<std::string> ProcessEnvironmentVariables();

  private:
    HostConfiguration configuration_;
};

}  // namespace Lumiqhost::Configuration
