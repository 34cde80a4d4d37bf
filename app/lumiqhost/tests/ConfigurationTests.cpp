// Settings: sources and their precedence, the command-line forms, the binding's conversions and its
// error texts.

#include <gtest/gtest.h>
#include <array>

#include <exception>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/lumiqhost/Configuration/ConfigurationException.hpp"
#include "app/lumiqhost/Configuration/ConfigurationExtensions.hpp"
#include "app/lumiqhost/Configuration/HostConfigurationBuilder.hpp"
#include "app/lumiqhost/Configuration/LumiqServerLogLevelExtensions.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiqhost::Configuration {
namespace {

using Lumiq::Log::LogLevel;

// Binary mode writes the bytes as given, so a byte order mark or line end in a test's text reaches
// the parser unchanged. An existing file is truncated, which lets a loop write the same name
// again.
void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The binding of a configuration that holds only the given entries (and one unrelated key, as the
// host always has).
LumiqServerConfiguration Bind(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& entries) {
    HostConfigurationBuilder builder;
    // The binding refuses a configuration without any key, so this entry lets a caller test an
    // empty or unmatched list of settings without running into that error.
    builder.AddValue("applicationName", "Lumiqhost");
    for (const auto& [key, value] : entries) {
        builder.AddValue(key, value);
    }
    return ConfigurationExtensions::GetLumiqServerConfiguration(builder.Build());
}

// Turns the binding's exception into its text, so that callers can compare it directly. When the
// binding succeeds the result is "no error", which equals none of the expected messages and so
// fails the caller's comparison. hasCause is written only on the failure path, so the caller must
// initialise it.
std::string BindingError(const std::vector<std::pair<std::string, std::optional<std::string>>>& entries,
                         bool* hasCause = nullptr) {
    try {
        Bind(entries);
    } catch (const ConfigurationException& failure) {
        if (hasCause != nullptr) {
            *hasCause = false;
            // rethrow_if_nested throws the nested exception if there is one and otherwise just
            // returns, so reaching the catch block is what proves that a cause is attached.
            try {
                std::rethrow_if_nested(failure);
            } catch (...) {
                *hasCause = true;
            }
        }
        return failure.what();
    }
    return "no error";
}

// Pins each default on its own, so changing a default in the settings class means changing it here
// as well. The value-initialised array stands for six access codes of 0.
TEST(LumiqServerConfigurationBinding, KeepsEveryDefaultWhenNoKeyIsSet) {
    LumiqServerConfiguration settings = Bind({{"Unrelated", "1"}});
    EXPECT_EQ(settings.RunMode(), RunMode::ServerOnly);
    EXPECT_EQ(settings.Port(), 6000);
    EXPECT_EQ(settings.LogLevel(), LumiqServerLogLevel::Info);
    EXPECT_FALSE(settings.ScriptPath().has_value());
    EXPECT_EQ(settings.CameraKeepAliveIntervalSeconds(), 30);
    EXPECT_EQ(settings.CommandTimeoutSeconds(), 40);
    EXPECT_EQ(settings.EdsdkWatchdogTimeoutSeconds(), 60);
    EXPECT_EQ(settings.EdsdkWatchdogAbortGraceSeconds(), 5);
    EXPECT_EQ(settings.SdkShutdownTimeoutSeconds(), 15);
    EXPECT_EQ(settings.HiddenPropertyAccessCodes(), (std::array<std::uint32_t, 6>{}));
}

// The entries are deliberately not in result order: TempStatusAccessCode comes first here but is
// expected in the last slot, and fixedmovieaccesscode in the first. The values also cover the
// largest 32-bit number, a key in lower case, white space around " 3 " and an empty text, which
// gives 0.
TEST(LumiqServerConfigurationBinding, TakesTheSixAccessCodesInTheirOrder) {
    const LumiqServerConfiguration settings = Bind({{"TempStatusAccessCode", "4294967295"},
                                                    {"fixedmovieaccesscode", "1"},
                                                    {"ContinuousAfModeAccessCode", "2"},
                                                    {"EvfViewTypeAccessCode", " 3 "},
                                                    {"MovieServoAfAccessCode", "4"},
                                                    {"AutoPowerOffSettingAccessCode", ""}});
    EXPECT_EQ(settings.HiddenPropertyAccessCodes(),
              (std::array<std::uint32_t, 6>{1, 2, 3, 4, 0, 4294967295U}));
}

// An access code must not leak through an error. The exact comparison covers the outer message,
// and the search below covers the nested cause. The refused texts are a hexadecimal form, a
// negative number, 4294967296 (one above the 32-bit maximum) and a word.
TEST(LumiqServerConfigurationBinding, RefusedAccessCodeIsNotRepeatedInTheError) {
    for (const char* text : {"0x5A17C0D1", "-1", "4294967296", "secret"}) {
        try {
            Bind({{"MovieServoAfAccessCode", text}});
            ADD_FAILURE() << text << " was taken";
        } catch (const ConfigurationException& failure) {
            EXPECT_STREQ(failure.what(),
                         "Failed to convert configuration value at 'MovieServoAfAccessCode' to type "
                         "'std::uint32_t'.");
            try {
                // Without a nested exception this call returns and the next line reports the
                // missing cause; ADD_FAILURE records a failure but does not throw.
                std::rethrow_if_nested(failure);
                ADD_FAILURE() << "no cause";
            } catch (const std::exception& cause) {
                // Searches for the text anywhere in the cause's message, so quoting it inside a
                // longer sentence fails too.
                EXPECT_EQ(std::string(cause.what()).find(text), std::string::npos) << cause.what();
            }
        }
    }
}

TEST(LumiqServerConfigurationBinding, FailsOnAConfigurationWithoutAnyKey) {
    EXPECT_THROW(
        {
            try {
                ConfigurationExtensions::GetLumiqServerConfiguration(HostConfiguration());
            } catch (const ConfigurationException& failure) {
                EXPECT_STREQ(failure.what(), "Failed to load LumiqServerConfiguration from configuration.");
                // Passes the exception on after its text was checked; if it were swallowed here,
                // EXPECT_THROW would report that nothing was thrown.
                throw;
            }
        },
        ConfigurationException);
}

// The expected value is a plain int, so that a case can hold numbers for which the enumeration has
// no name, such as 7 or -1.
struct EnumCase {
    const char* key;
    const char* text;
    int expected;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter of
// a failed case, here as key=text.
void PrintTo(const EnumCase& c, std::ostream* out) {
    *out << c.key << "=" << c.text;
}

class EnumerationBinding : public testing::TestWithParam<EnumCase> {};

TEST_P(EnumerationBinding, TakesNamesInAnyCaseAndAnyNumber) {
    const EnumCase& c = GetParam();
    LumiqServerConfiguration settings = Bind({{c.key, c.text}});
    // Any key other than RunMode is read back as LogLevel, so a case for a third setting would
    // need a branch of its own here.
    int actual = std::string(c.key) == "RunMode" ? static_cast<int>(settings.RunMode())
                                                 : static_cast<int>(settings.LogLevel());
    EXPECT_EQ(actual, c.expected);
}

// Names match in any case and with white space around them, so " InterActiveOnly " gives 0.
// Numbers need not belong to a named value: "7" is taken as 7 and "-1" as -1. An empty LogLevel
// gives 2 instead of an error.
INSTANTIATE_TEST_SUITE_P(Cases, EnumerationBinding,
                         testing::Values(EnumCase{"RunMode", "diagnosticsrepl", 4},
                                         EnumCase{"RunMode", "3", 3}, EnumCase{"RunMode", "7", 7},
                                         EnumCase{"RunMode", " InterActiveOnly ", 0},
                                         EnumCase{"RunMode", "SERVERINTERACTIVE", 2},
                                         EnumCase{"RunMode", "-1", -1}, EnumCase{"LogLevel", "warning", 3},
                                         EnumCase{"LogLevel", "Trace", 0}, EnumCase{"LogLevel", "9", 9},
                                         EnumCase{"LogLevel", "", 2}));

struct NumberCase {
    const char* key;
    const char* text;
    // Wide enough for the whole range of the 16-bit port and the signed 32-bit settings, so all
    // cases compare in one type without narrowing.
    long long expected;
};

void PrintTo(const NumberCase& c, std::ostream* out) {
    *out << c.key << "=" << c.text;
}

class NumberBinding : public testing::TestWithParam<NumberCase> {};

// Compares the key with exact case, unlike the binding. A key that matches none of the branches
// falls through to SdkShutdownTimeoutSeconds, so a misspelled key in a case would read the wrong
// setting.
long long ValueOf(const LumiqServerConfiguration& settings, const std::string& key) {
    if (key == "Port")
        return settings.Port();
    if (key == "CameraKeepAliveIntervalSeconds")
        return settings.CameraKeepAliveIntervalSeconds();
    if (key == "CommandTimeoutSeconds")
        return settings.CommandTimeoutSeconds();
    if (key == "EdsdkWatchdogTimeoutSeconds")
        return settings.EdsdkWatchdogTimeoutSeconds();
    if (key == "EdsdkWatchdogAbortGraceSeconds")
        return settings.EdsdkWatchdogAbortGraceSeconds();
    return settings.SdkShutdownTimeoutSeconds();
}

TEST_P(NumberBinding, TakesDecimalIntegersWithSignAndWhiteSpace) {
    const NumberCase& c = GetParam();
    EXPECT_EQ(ValueOf(Bind({{c.key, c.text}}), c.key), c.expected);
}

// The cases sit at the edges of the accepted form. Empty text keeps the default (6000 and 15), a
// sign is allowed even for the unsigned port ("+6001", "-0"), and leading zeros stay decimal:
// "0042" between a tab and a line end is 42, not octal 34. 65535 and both 32-bit limits must still
// fit, and negative timeouts are taken as they are.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberBinding,
    testing::Values(NumberCase{"Port", "", 6000}, NumberCase{"Port", " 6001 ", 6001},
                    NumberCase{"Port", "+6001", 6001}, NumberCase{"Port", "0", 0},
                    NumberCase{"Port", "-0", 0}, NumberCase{"Port", "65535", 65535},
                    NumberCase{"Port", "\t0042\n", 42}, NumberCase{"CommandTimeoutSeconds", "-5", -5},
                    NumberCase{"CameraKeepAliveIntervalSeconds", "0", 0},
                    NumberCase{"EdsdkWatchdogTimeoutSeconds", "2147483647", 2147483647},
                    NumberCase{"EdsdkWatchdogAbortGraceSeconds", "-2147483648", -2147483648LL},
                    NumberCase{"SdkShutdownTimeoutSeconds", "", 15}));

// The message is the complete expected text, not a fragment, so any change of wording in the
// binding's errors shows up in these cases.
struct ErrorCase {
    const char* key;
    const char* text;
    const char* message;
};

void PrintTo(const ErrorCase& c, std::ostream* out) {
    *out << c.key << "=" << c.text;
}

class BindingErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(BindingErrors, NameTheKeyAndTheTypeAndCarryTheCause) {
    const ErrorCase& c = GetParam();
    // Starts as false because BindingError leaves the flag untouched when no exception is thrown;
    // the check below then fails as well.
    bool hasCause = false;
    EXPECT_EQ(BindingError({{c.key, c.text}}, &hasCause), c.message);
    EXPECT_TRUE(hasCause);
}

// 70000 and 2147483648 are digits only but exceed the type's range, the second by one. "6000.0"
// and "1e3" are refused although their values are whole numbers, and a lone "+" has no digits.
// "Server" shows that the beginning of a run mode's name is not enough. The case with key "port"
// still expects 'Port' in the message: the error uses the setting's own spelling, not the one in
// the source.
INSTANTIATE_TEST_SUITE_P(
    Cases, BindingErrors,
    testing::Values(
        ErrorCase{"Port", "70000",
                  "Failed to convert configuration value at 'Port' to type 'std::uint16_t'."},
        ErrorCase{"Port", "-1", "Failed to convert configuration value at 'Port' to type 'std::uint16_t'."},
        ErrorCase{"Port", "six", "Failed to convert configuration value at 'Port' to type 'std::uint16_t'."},
        ErrorCase{"Port", "60 01",
                  "Failed to convert configuration value at 'Port' to type 'std::uint16_t'."},
        ErrorCase{"port", "6000.0",
                  "Failed to convert configuration value at 'Port' to type 'std::uint16_t'."},
        ErrorCase{"LogLevel", "Verbose",
                  "Failed to convert configuration value at 'LogLevel' to type "
                  "'Lumiqhost::Configuration::LumiqServerLogLevel'."},
        ErrorCase{"RunMode", "Server",
                  "Failed to convert configuration value at 'RunMode' to type "
                  "'Lumiqhost::Configuration::RunMode'."},
        ErrorCase{"RunMode", "99999999999",
                  "Failed to convert configuration value at 'RunMode' to type "
                  "'Lumiqhost::Configuration::RunMode'."},
        ErrorCase{"CommandTimeoutSeconds", "2147483648",
                  "Failed to convert configuration value at 'CommandTimeoutSeconds' to type 'std::int32_t'."},
        ErrorCase{
            "SdkShutdownTimeoutSeconds", "1e3",
            "Failed to convert configuration value at 'SdkShutdownTimeoutSeconds' to type 'std::int32_t'."},
        ErrorCase{"EdsdkWatchdogAbortGraceSeconds", "+",
                  "Failed to convert configuration value at 'EdsdkWatchdogAbortGraceSeconds' to type "
                  "'std::int32_t'."}));

// All three values are bad and CommandTimeoutSeconds is added first, yet the error names Port. The
// order of checks belongs to the binding and does not follow the order of the entries.
TEST(LumiqServerConfigurationBinding, StopsAtTheFirstBadKeyInRecordOrder) {
    EXPECT_EQ(BindingError({{"CommandTimeoutSeconds", "x"}, {"Port", "x"}, {"LogLevel", "x"}}),
              "Failed to convert configuration value at 'Port' to type 'std::uint16_t'.");
}

// Unlike the numeric settings, an empty text counts as a value here and white space is kept. Only
// a key whose value is null leaves the path unset.
TEST(LumiqServerConfigurationBinding, ScriptPathTakesAnyPresentValueAsItStands) {
    EXPECT_EQ(Bind({{"ScriptPath", ""}}).ScriptPath(), std::optional<std::string>(""));
    EXPECT_EQ(Bind({{"scriptpath", " run.jsonl "}}).ScriptPath(), std::optional<std::string>(" run.jsonl "));
    EXPECT_FALSE(Bind({{"ScriptPath", std::nullopt}}).ScriptPath().has_value());
}

TEST(LumiqServerConfigurationBinding, MatchesKeysWithoutRegardToCaseAndIgnoresOthers) {
    EXPECT_EQ(Bind({{"port", "6100"}}).Port(), 6100);
    EXPECT_EQ(Bind({{"PORT", "6200"}}).Port(), 6200);
    // A longer name, a child key and the same name inside a section are all different keys, so
    // none of them sets the port and the default 6000 remains.
    EXPECT_EQ(Bind({{"Ports", "1"}, {"Port:Value", "2"}, {"Server:Port", "3"}}).Port(), 6000);
}

// One setting value with the level expected from each of the two conversions; the setting is an
// int so that values outside the named range can be listed.
struct LevelMapping {
    int setting;
    LogLevel abstraction;
    LogLevel structured;
};

// The two conversions agree for 0 to 4 and part beyond that: for 5, -1 and 9 ToLogLevel gives
// None, while ToStructuredLogLevel falls back to Information.
TEST(LumiqServerLogLevelExtensions, MapsEveryValueOntoBothLayers) {
    const LevelMapping cases[] = {
        {0, LogLevel::Trace, LogLevel::Trace},
        {1, LogLevel::Debug, LogLevel::Debug},
        {2, LogLevel::Information, LogLevel::Information},
        {3, LogLevel::Warning, LogLevel::Warning},
        {4, LogLevel::Error, LogLevel::Error},
        {5, LogLevel::None, LogLevel::Information},
        {-1, LogLevel::None, LogLevel::Information},
        {9, LogLevel::None, LogLevel::Information},
    };
    for (const LevelMapping& c : cases) {
        auto level = static_cast<LumiqServerLogLevel>(c.setting);
        EXPECT_EQ(LumiqServerLogLevelExtensions::ToLogLevel(level), c.abstraction) << c.setting;
        EXPECT_EQ(LumiqServerLogLevelExtensions::ToStructuredLogLevel(level), c.structured) << c.setting;
    }
}

// --- Sources ---

class HostConfigurationSourcesTest : public testing::Test {
  protected:
    // Goes through CreateDefault, so files, variables and arguments are combined as one set of
    // sources. The temporary folder is passed as content root and the given list as environment,
    // which keeps a case independent of the machine it runs on.
    LumiqServerConfiguration BindDefault(const std::vector<std::string>& args,
                                         const std::vector<std::string>& environment = {}) {
        HostConfigurationSources sources;
        sources.commandLineArguments = args;
        sources.contentRoot = folder_.Path();
        sources.environmentVariables = environment;
        return ConfigurationExtensions::GetLumiqServerConfiguration(
            HostConfigurationBuilder::CreateDefault(sources));
    }

    // GoogleTest builds a new fixture object for each test, so settings files written by one test
    // are not there for the next.
    Lumiq::Testing::TempDirectory folder_;
};

TEST_F(HostConfigurationSourcesTest, NoFileNoVariableNoArgumentBindsToAllDefaults) {
    LumiqServerConfiguration settings = BindDefault({});
    EXPECT_EQ(settings.RunMode(), RunMode::ServerOnly);
    EXPECT_EQ(settings.Port(), 6000);
    EXPECT_EQ(settings.SdkShutdownTimeoutSeconds(), 15);
}

// Each flag puts a port into one source. The ports rise with the strength of the source, from 7001
// in the base file to 7004 on the command line, so the expected port tells which source has won.
struct PrecedenceCase {
    const char* name;
    bool inFile;
    bool inEnvironmentFile;
    bool inVariable;
    bool inArgument;
    int expectedPort;
};

void PrintTo(const PrecedenceCase& c, std::ostream* out) {
    *out << c.name;
}

// The base fixture already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class SourcePrecedence : public HostConfigurationSourcesTest,
                         public testing::WithParamInterface<PrecedenceCase> {};

TEST_P(SourcePrecedence, LaterSourcesWin) {
    const PrecedenceCase& c = GetParam();
    if (c.inFile) {
        WriteFile(folder_.Path() / "appsettings.json", R"({ "Port": 7001, "LogLevel": "Debug" })");
    }
    if (c.inEnvironmentFile) {
        // No environment is named in these cases, so this file counts only because Production is
        // the default name. Its key is in lower case and its value is a string, and it must still
        // replace the numeric "Port" of the base file.
        WriteFile(folder_.Path() / "appsettings.Production.json", R"({ "port": "7002" })");
    }
    std::vector<std::string> environment = {"PATH=/usr/bin", "HOME=/root"};
    if (c.inVariable) {
        environment.push_back("PORT=7003");
    }
    std::vector<std::string> args;
    if (c.inArgument) {
        args = {"--Port", "7004"};
    }
    LumiqServerConfiguration settings = BindDefault(args, environment);
    EXPECT_EQ(settings.Port(), c.expectedPort);
    // Only the base file sets LogLevel. It must survive when a stronger source replaces the port,
    // which shows that sources are merged key by key and not file by file.
    EXPECT_EQ(settings.LogLevel(), c.inFile ? LumiqServerLogLevel::Debug : LumiqServerLogLevel::Info);
}

// The last argument names each test after its case; GoogleTest requires these names to be unique
// and made of plain identifier characters.
INSTANTIATE_TEST_SUITE_P(Cases, SourcePrecedence,
                         testing::Values(PrecedenceCase{"FileOnly", true, false, false, false, 7001},
                                         PrecedenceCase{"EnvironmentFileOverFile", true, true, false, false,
                                                        7002},
                                         PrecedenceCase{"VariableOverFiles", true, true, true, false, 7003},
                                         PrecedenceCase{"ArgumentOverAll", true, true, true, true, 7004},
                                         PrecedenceCase{"ArgumentOverFile", true, false, false, true, 7004},
                                         PrecedenceCase{"VariableOnly", false, false, true, false, 7003}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both files exist during all three calls, so the port shows which one was chosen: 7100 without a
// name, 7200 once the variable says Staging. In the last call the argument and the variable
// disagree, and the argument wins.
TEST_F(HostConfigurationSourcesTest, EnvironmentNameChoosesTheEnvironmentFile) {
    WriteFile(folder_.Path() / "appsettings.Production.json", R"({ "Port": 7100 })");
    WriteFile(folder_.Path() / "appsettings.Staging.json", R"({ "Port": 7200 })");
    EXPECT_EQ(BindDefault({}).Port(), 7100);
    EXPECT_EQ(BindDefault({}, {"LUMIQHOST_ENVIRONMENT=Staging"}).Port(), 7200);
    EXPECT_EQ(BindDefault({"--environment", "Staging"}, {"LUMIQHOST_ENVIRONMENT=Production"}).Port(), 7200);
}

struct CommandLineCase {
    std::vector<std::string> args;
    int expectedPort;
};

// The brackets keep the argument borders visible: [--Port][6104] is two arguments, [--Port=6102]
// is one.
void PrintTo(const CommandLineCase& c, std::ostream* out) {
    for (const std::string& arg : c.args) {
        *out << "[" << arg << "]";
    }
}

class CommandLineForms : public testing::TestWithParam<CommandLineCase> {};

// Feeds the arguments straight to the builder, without files or variables, so an ignored form
// shows as the default port 6000.
TEST_P(CommandLineForms, SetTheKeyOrAreIgnored) {
    HostConfigurationBuilder builder;
    builder.AddValue("applicationName", "Lumiqhost");
    builder.AddCommandLine(GetParam().args);
    EXPECT_EQ(ConfigurationExtensions::GetLumiqServerConfiguration(builder.Build()).Port(),
              GetParam().expectedPort);
}

// With an equals sign the key may stand bare or after "--" or "/"; without one it needs such a
// prefix and takes the next argument as its value. Ignored are a bare "Port" followed by a number,
// both forms with a single dash, a last "--Port" with nothing after it and "--=6112" with its
// empty key. When a key comes twice the later one wins, so 6108 replaces 6107.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineForms,
    testing::Values(CommandLineCase{{"Port=6101"}, 6101}, CommandLineCase{{"--Port=6102"}, 6102},
                    CommandLineCase{{"/Port=6103"}, 6103}, CommandLineCase{{"--Port", "6104"}, 6104},
                    CommandLineCase{{"/Port", "6105"}, 6105},
                    CommandLineCase{{"--port", "6106", "--RunMode=3"}, 6106},
                    CommandLineCase{{"Port=6107", "--Port", "6108"}, 6108},
                    CommandLineCase{{"Port", "6109"}, 6000}, CommandLineCase{{"-Port", "6110"}, 6000},
                    CommandLineCase{{"-Port=6111"}, 6000}, CommandLineCase{{"--Port"}, 6000},
                    CommandLineCase{{"--=6112"}, 6000}));

// "--ScriptPath" consumes "--x" as its value, so reading goes on at "Port=6200" and no key is made
// from "--x".
TEST(HostConfigurationBuilder, SwitchWithoutValueTakesTheNextArgumentEvenWhenItLooksLikeASwitch) {
    HostConfigurationBuilder builder;
    builder.AddCommandLine({"--ScriptPath", "--x", "Port=6200"});
    EXPECT_EQ(builder.Configuration().GetValue("ScriptPath"), std::optional<std::string>("--x"));
    EXPECT_EQ(builder.Configuration().GetValue("Port"), std::optional<std::string>("6200"));
}

TEST(HostConfigurationBuilder, EnvironmentVariablesUseDoubleUnderscoreAsSectionSeparator) {
    HostConfigurationBuilder builder;
    builder.AddEnvironmentVariables({"Server__Port=6300", "RunMode=2", "EMPTY=", "=broken", "NOEQUALS"});
    const HostConfiguration& configuration = builder.Configuration();
    EXPECT_EQ(configuration.GetValue("server:port"), std::optional<std::string>("6300"));
    EXPECT_EQ(configuration.GetValue("runmode"), std::optional<std::string>("2"));
    EXPECT_EQ(configuration.GetValue("EMPTY"), std::optional<std::string>(""));
    // Five entries leave three keys: "=broken" has no name and "NOEQUALS" no separator, so both
    // are dropped, while "EMPTY=" counts as a key with an empty value.
    EXPECT_EQ(configuration.Count(), 3u);
}

// The text begins with the UTF-8 byte order mark and holds both comment styles and trailing
// commas, none of which strict JSON allows in a file. Nested values become keys joined by colons,
// with array positions as names.
TEST_F(HostConfigurationSourcesTest, SettingsFilesAllowCommentsTrailingCommasAndFlattenSections) {
    WriteFile(folder_.Path() / "appsettings.json",
              "\xEF\xBB\xBF{\n"
              "  // the operator's choice\n"
              "  \"RunMode\": \"Diagnostics\", /* block */\n"
              "  \"ScriptPath\": null,\n"
              "  \"Port\": { \"Value\": 1 },\n"
              "  \"Extra\": [1, true, {}],\n"
              "}\n");
    HostConfigurationSources sources;
    sources.contentRoot = folder_.Path();
    HostConfiguration configuration = HostConfigurationBuilder::CreateDefault(sources);
    EXPECT_EQ(configuration.GetValue("Port:Value"), std::optional<std::string>("1"));
    // The literal true is stored as the text "True", under index 1 of the array.
    EXPECT_EQ(configuration.GetValue("Extra:1"), std::optional<std::string>("True"));
    // The empty object has no children to flatten, yet its own key must still be present.
    EXPECT_TRUE(configuration.ContainsKey("Extra:2"));
    LumiqServerConfiguration settings = ConfigurationExtensions::GetLumiqServerConfiguration(configuration);
    EXPECT_EQ(settings.RunMode(), RunMode::Diagnostics);
    // An object under "Port" yields only "Port:Value", so the port itself has no text and keeps
    // its default.
    EXPECT_EQ(settings.Port(), 6000);
    EXPECT_FALSE(settings.ScriptPath().has_value());
}

TEST_F(HostConfigurationSourcesTest, UnreadableSettingsFilesFailWithTheFileName) {
    // An object that is cut off, a root that is an array, and a key given twice: "Port" and "port"
    // clash because keys ignore case.
    const char* bad[] = {R"({ "Port": )", R"([1, 2])", R"({ "Port": 1, "port": 2 })"};
    for (const char* text : bad) {
        WriteFile(folder_.Path() / "appsettings.json", text);
        HostConfigurationSources sources;
        sources.contentRoot = folder_.Path();
        try {
            HostConfigurationBuilder::CreateDefault(sources);
            ADD_FAILURE() << "no error for " << text;
        } catch (const ConfigurationException& failure) {
            EXPECT_NE(std::string(failure.what()).find("appsettings.json"), std::string::npos)
                << failure.what();
        }
    }
}

}  // namespace
}  // namespace Lumiqhost::Configuration
