// Feeds arbitrary bytes to the settings sources as the program reads them at start-up
// (HostConfigurationBuilder::CreateDefault, then the binding of the settings record). The input is
// split: its first two bytes (big-endian) give the length of the appsettings.json text that follows
// (written to one file in a folder made once per run, the content root); the rest is the command line,
// its arguments separated by NUL bytes. The environment is left out (no variables).
// Each build must give a settings record or throw ConfigurationException with a message, never another
// exception. The same input is built again with "--Port=N" appended twice, the key in a mixed case and
// N from 0 to 65535 (both chosen from the input): when that builds, the port is N (a later source wins,
// keys in any case; the second copy is read as its own argument even after a switch without a value).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "app/lumiqhost/Configuration/ConfigurationException.hpp"
#include "app/lumiqhost/Configuration/ConfigurationExtensions.hpp"
#include "app/lumiqhost/Configuration/HostConfigurationBuilder.hpp"
#include "fuzz/ScratchFolder.hpp"

namespace {

using Lumiqhost::Configuration::ConfigurationException;
using Lumiqhost::Configuration::ConfigurationExtensions;
using Lumiqhost::Configuration::HostConfigurationBuilder;
using Lumiqhost::Configuration::HostConfigurationSources;
using Lumiqhost::Configuration::LumiqServerConfiguration;

std::vector<std::string> SplitArguments(std::string_view text) {
    std::vector<std::string> arguments;
    if (text.empty()) {
        return arguments;
    }
    for (;;) {
        const std::size_t end = text.find('\0');
        arguments.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            return arguments;
        }
        text.remove_prefix(end + 1);
    }
}

// FNV-1a over the whole input: the appended port and the case of its key.
std::uint32_t Hash(std::string_view bytes) {
    std::uint32_t hash = 2166136261u;
    for (char c : bytes) {
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    }
    return hash;
}

// The settings record, or none after a ConfigurationException with a message; anything else aborts.
std::optional<LumiqServerConfiguration> Bind(const HostConfigurationSources& sources) {
    try {
        return ConfigurationExtensions::GetLumiqServerConfiguration(
            HostConfigurationBuilder::CreateDefault(sources));
    } catch (const ConfigurationException& failure) {
        if (std::string_view(failure.what()).empty()) {
            std::abort();
        }
        return std::nullopt;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: %s\n", typeid(failure).name(), failure.what());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Lumiq::Fuzz::ScratchFolder folder("fuzz_settings");
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.size() < 2) {
        return 0;
    }
    const std::size_t declared = static_cast<std::size_t>(data[0]) << 8 | data[1];
    std::string_view rest = bytes.substr(2);
    const std::string_view settingsText = rest.substr(0, declared);
    rest.remove_prefix(settingsText.size());

    folder.Write("appsettings.json", settingsText);
    HostConfigurationSources sources;
    sources.contentRoot = folder.Path();
    sources.commandLineArguments = SplitArguments(rest);
    Bind(sources);

    const std::uint32_t hash = Hash(bytes);
    const std::uint16_t port = static_cast<std::uint16_t>(hash);
    std::string key = "Port";
    for (std::size_t i = 0; i < key.size(); ++i) {
        if ((hash >> (16 + i) & 1) != 0) {
            key[i] = static_cast<char>(key[i] ^ 0x20);
        }
    }
    const std::string argument = "--" + key + "=" + std::to_string(port);
    sources.commandLineArguments.push_back(argument);
    sources.commandLineArguments.push_back(argument);
    const std::optional<LumiqServerConfiguration> settings = Bind(sources);
    if (settings && settings->Port() != port) {
        std::abort();
    }
    return 0;
}
