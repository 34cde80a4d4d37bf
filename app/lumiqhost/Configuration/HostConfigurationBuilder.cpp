/*
 * Gathers configuration from JSON files, environment variables and command-line arguments into one
 * flat map, where a later source replaces the keys of an earlier one. JSON documents are first
 * flattened to key paths, while the other two sources are split at the equals sign. CreateDefault
 * sets the order of the sources and must settle the environment name before the main pass, because
 * that name selects the second settings file.
 */
#include "app/lumiqhost/Configuration/HostConfigurationBuilder.hpp"

#include <exception>
#include <set>
#include <system_error>

#include "app/lumiqhost/Configuration/ConfigurationException.hpp"
#include "base/json/JsonReader.hpp"
#include "base/json/JsonValue.hpp"
#include "base/text/AsciiCase.hpp"
#include "base/text/ByteOrderMark.hpp"
#include "base/text/WholeFile.hpp"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace Lumiqhost::Configuration {

namespace {

using Lumiq::Json::JsonKind;
using Lumiq::Json::JsonValue;

// Flattens one settings document into (key path, value) pairs, refusing a key that occurs twice.
class JsonFlattener {
  public:
    // Recurses with the path built so far and adds an entry at each leaf.
    // {"Logging":{"Level":"Info"}} yields "Logging:Level" = "Info", and the first item of an array
    // "A" gets the key "A:0". An empty object or array has no leaf, so it is recorded as a key
    // without a value.
    void Visit(const JsonValue& value, const std::string& path) {
        switch (value.Kind()) {
            case JsonKind::Object:
                if (value.Members().empty()) {
                    Add(path, std::nullopt);
                }
                for (const auto& member : value.Members()) {
                    Visit(member.Value(), path.empty() ? member.Name() : path + ":" + member.Name());
                }
                break;
            case JsonKind::Array:
                if (value.Items().empty()) {
                    Add(path, std::nullopt);
                }
                for (std::size_t i = 0; i < value.Items().size(); ++i) {
                    Visit(value.Items()[i], path + ":" + std::to_string(i));
                }
                break;
            case JsonKind::String:
                Add(path, value.GetString());
                break;
            case JsonKind::Number:
                Add(path, value.RawNumber());
                break;
            case JsonKind::Bool:
                Add(path, value.GetBool() ? "True" : "False");
                break;
            case JsonKind::Null:
                Add(path, std::nullopt);
                break;
        }
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> Take() { return std::move(entries_); }

  private:
    void Add(const std::string& path, std::optional<std::string> value) {
        // Compares in lower case because the configuration map ignores case: "Port" and "PORT" in
        // one document would otherwise overwrite each other silently. Two shapes with the same
        // path collide too, such as "A:B" beside an object "A" with a member "B".
        if (!seen_.insert(Lumiq::Text::ToLowerAscii(path)).second) {
            throw ConfigurationException("A duplicate key '" + path + "' was found.");
        }
        entries_.emplace_back(path, std::move(value));
    }

    std::set<std::string> seen_;
    std::vector<std::pair<std::string, std::optional<std::string>>> entries_;
};

}  // namespace

HostConfigurationBuilder& HostConfigurationBuilder::AddValue(std::string_view key,
                                                             std::optional<std::string> value) {
    configuration_.Set(key, std::move(value));
    return *this;
}

HostConfigurationBuilder& HostConfigurationBuilder::AddJsonFile(const std::filesystem::path& path,
                                                                bool optional) {
    std::error_code ec;
    // The error_code overload does not throw; a path whose status cannot be read counts as not
    // found.
    if (!std::filesystem::exists(path, ec)) {
        if (optional) {
            return *this;
        }
        throw ConfigurationException("The configuration file '" + path.string() + "' was not found.");
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> entries;
    try {
        std::string text = Lumiq::Text::ReadWholeFile(path);
        Lumiq::Text::DropUtf8ByteOrderMark(text);
        const std::string_view body(text);
        Lumiq::Json::JsonReadOptions options;
        options.allowComments = true;
        options.allowTrailingCommas = true;
        JsonValue root = Lumiq::Json::ParseJson(body, options);
        if (!root.IsObject()) {
            // Thrown inside the try block, so the caller sees it nested under the message that
            // names the file.
            throw ConfigurationException("The root of a settings file must be an object.");
        }
        JsonFlattener flattener;
        flattener.Visit(root, std::string());
        entries = flattener.Take();
    } catch (...) {
        std::throw_with_nested(
            ConfigurationException("Could not read the configuration file '" + path.string() + "'."));
    }
    // Applied only after the whole document has been read and flattened, so a file that fails
    // leaves the configuration unchanged.
    for (auto& [key, value] : entries) {
        configuration_.Set(key, std::move(value));
    }
    return *this;
}

HostConfigurationBuilder& HostConfigurationBuilder::AddEnvironmentVariables(
    const std::vector<std::string>& variables) {
    for (const std::string& entry : variables) {
        // Only the first equals sign separates, so "A=b=c" gives the value "b=c". Entries without
        // a name are skipped.
        std::size_t equals = entry.find('=');
        if (equals == std::string::npos || equals == 0) {
            continue;
        }
        std::string key = entry.substr(0, equals);
        // Turns double underscores into the section separator: "Logging__Level" becomes
        // "Logging:Level". The search resumes just after the inserted colon, so "A____B" becomes
        // "A::B".
        for (std::size_t at = key.find("__"); at != std::string::npos; at = key.find("__", at + 1)) {
            key.replace(at, 2, ":");
        }
        configuration_.Set(key, entry.substr(equals + 1));
    }
    return *this;
}

HostConfigurationBuilder& HostConfigurationBuilder::AddCommandLine(
    const std::vector<std::string>& arguments) {
    // Accepts "--Port=5000", "/Port=5000", "Port=5000" and, for the two prefixed forms, the value
    // as a separate next argument.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        std::size_t keyStart = 0;
        // The double dash must be tested before the single one, which would match it as well and
        // skip the argument.
        if (argument.starts_with("--")) {
            keyStart = 2;
        } else if (argument.starts_with("/")) {
            keyStart = 1;
        } else if (argument.starts_with("-")) {
            continue;  // single-dash switches are not a supported form
        }
        std::size_t equals = argument.find('=');
        std::string key;
        std::string value;
        if (equals != std::string_view::npos) {
            key = std::string(argument.substr(keyStart, equals - keyStart));
            value = std::string(argument.substr(equals + 1));
        } else {
            if (keyStart == 0 || i + 1 >= arguments.size()) {
                continue;  // a bare word, or a switch without its value
            }
            key = std::string(argument.substr(keyStart));
            // Consumes the next argument whatever it looks like, even one that starts with "--",
            // and moves the index so that it is not read again as a key.
            value = arguments[++i];
        }
        // Catches forms such as "--=x", where nothing stands between the prefix and the equals
        // sign.
        if (key.empty()) {
            continue;
        }
        configuration_.Set(key, std::move(value));
    }
    return *this;
}

std::vector<std::string> HostConfigurationBuilder::ProcessEnvironmentVariables() {
    std::vector<std::string> variables;
    // environ itself can be null when the environment has been cleared, hence the first test.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        variables.emplace_back(*entry);
    }
    return variables;
}

HostConfiguration HostConfigurationBuilder::CreateDefault(const HostConfigurationSources& sources) {
    std::filesystem::path contentRoot = sources.contentRoot;
    if (contentRoot.empty()) {
        contentRoot = std::filesystem::current_path();
    }

    // A separate first pass that finds only the environment name. The variable is added before the
    // command line, so the command line wins; an empty name keeps the default.
    std::string environmentName(kDefaultEnvironmentName);
    {
        HostConfigurationBuilder hostSettings;
        for (const std::string& entry : sources.environmentVariables) {
            // The size is compared before the index is used, and the equals sign makes sure that a
            // longer variable name with the same beginning does not match.
            if (std::string_view(entry).starts_with(kEnvironmentVariable) &&
                entry.size() > kEnvironmentVariable.size() && entry[kEnvironmentVariable.size()] == '=') {
                hostSettings.AddValue("environment", entry.substr(kEnvironmentVariable.size() + 1));
            }
        }
        hostSettings.AddCommandLine(sources.commandLineArguments);
        std::optional<std::string> configured = hostSettings.Configuration().GetValue("environment");
        if (configured.has_value() && !configured->empty()) {
            environmentName = *configured;
        }
    }

    // From weakest to strongest: the built-in values, the common file, the file of the
    // environment, the variables, the command line. A port in appsettings.json is thus replaced by
    // "--Port=5000". A later source may also replace the "environment" key, but the file choice
    // rests on environmentName and does not follow it.
    HostConfigurationBuilder builder;
    builder.AddValue("applicationName", sources.applicationName);
    builder.AddValue("contentRoot", contentRoot.string());
    builder.AddValue("environment", environmentName);
    builder.AddJsonFile(contentRoot / "appsettings.json");
    builder.AddJsonFile(contentRoot / ("appsettings." + environmentName + ".json"));
    builder.AddEnvironmentVariables(sources.environmentVariables);
    builder.AddCommandLine(sources.commandLineArguments);
    return builder.Build();
}

}  // namespace Lumiqhost::Configuration
