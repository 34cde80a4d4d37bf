// The logging set-up: both level gates per run mode, the line format, the console and file outputs per
// run mode, the start-up log.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/lumiqhost/Configuration/ConfigurationException.hpp"
#include "app/lumiqhost/Configuration/HostConfigurationBuilder.hpp"
#include "app/lumiqhost/Logging/StructuredLoggingSetup.hpp"
#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "base/log/ProcessLog.hpp"
#include "testing/ManualWallClock.hpp"
#include "testing/TempDirectory.hpp"
#include "testing/TextFiles.hpp"

namespace Lumiqhost::Logging {
namespace {

using Configuration::LumiqServerConfiguration;
using Configuration::LumiqServerLogLevel;
using Configuration::RunMode;
using Lumiq::Log::LogLevel;
using Lumiq::Testing::FileNames;
using Lumiq::Testing::LocalTime;
using Lumiq::Testing::ReadText;

// The console's stand-in: a pipe whose read end is drained after the writes.
class ConsolePipe {
  public:
    ConsolePipe() {
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_EQ(::pipe2(fds_, O_CLOEXEC), 0);
        ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    }
    ~ConsolePipe() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    int WriteFd() const { return fds_[1]; }
    // The write end stays open, so there is no end of file to wait for; the non-blocking read
    // returns -1 once the pipe is empty and ends the loop. Each call takes only what was written
    // since the last one. Nobody reads during the writes, so a test must not write more than the
    // pipe can hold.
    std::string Drain() {
        std::string text;
        char buffer[4096];
        ssize_t count;
        while ((count = ::read(fds_[0], buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        }
        return text;
    }

  private:
    int fds_[2] = {-1, -1};
};

// Ordered so that the cast to int gives 0 to 5, the digits used in the tags of the level tests.
constexpr LogLevel kLevels[] = {LogLevel::Trace,   LogLevel::Debug, LogLevel::Information,
                                LogLevel::Warning, LogLevel::Error, LogLevel::Critical};

class StructuredLoggingSetupTest : public testing::Test {
  protected:
    // The descriptor and the clock belong to the fixture, so a log made from these options must be
    // finished before the test ends.
    StructuredLoggingOptions Options() {
        StructuredLoggingOptions options;
        options.logDirectory = folder_.Path();
        options.consoleFd = console_.WriteFd();
        options.clock = [this] { return clock_.Now(); };
        return options;
    }

    // The size check does not stop the test, so an empty folder is handled separately: begin() of
    // an empty set must not be dereferenced. Callers close the log first, so that the file is
    // complete.
    std::string OnlyLogFile() {
        std::set<std::string> names = FileNames(folder_.Path());
        EXPECT_EQ(names.size(), 1u);
        return names.empty() ? std::string() : ReadText(folder_.Path() / *names.begin());
    }

    Lumiq::Testing::TempDirectory folder_;
    ConsolePipe console_;
    Lumiq::Testing::ManualWallClock clock_{LocalTime(2026, 3, 10, 9, 30, 0)};
};

struct GateCase {
    const char* name;
    RunMode runMode;
    // A plain int, so that a case can hold a value such as 9 that is not a log level.
    int logLevel;
    std::set<std::string> written;  // "L<n>" through a logger, "D<n>" straight to the structured log
};

void PrintTo(const GateCase& c, std::ostream* out) {
    *out << c.name;
}

class LevelGates : public StructuredLoggingSetupTest, public testing::WithParamInterface<GateCase> {};

// There are two gates in a row. An "L" line passes the factory's gate and then the structured
// log's, while a "D" line meets only the latter, so comparing both sets shows which gate stopped a
// level.
TEST_P(LevelGates, PassExactlyTheLevelsOfTheSettingAndRunMode) {
    const GateCase& c = GetParam();
    LumiqServerConfiguration settings;
    settings.SetRunMode(c.runMode);
    settings.SetLogLevel(static_cast<LumiqServerLogLevel>(c.logLevel));
    auto structuredLog = StructuredLoggingSetup::CreateStructuredLog(settings, Options());
    auto factory = StructuredLoggingSetup::CreateLoggerFactory(structuredLog, settings);
    Lumiq::Log::Logger logger = factory->CreateLogger("Lumiqhost.Test");
    Lumiq::Log::Logger direct(structuredLog, "");
    for (LogLevel level : kLevels) {
        int n = static_cast<int>(level);
        logger.Log(level, "L{N}", n);
        direct.Log(level, "D{N}", n);
    }
    structuredLog->CloseAndFlush();

    std::string file = OnlyLogFile();
    std::set<std::string> written;
    for (const char* prefix : {"L", "D"}) {
        for (int n = 0; n <= 5; ++n) {
            // The tag spans the separator before the message and the line feed after it, so it
            // matches a whole message and nothing in the timestamp or the logger name. Skipping
            // the two separator characters leaves "L3" or "D3".
            std::string tag = std::string(": ") + prefix + std::to_string(n) + "\n";
            if (file.find(tag) != std::string::npos) {
                written.insert(tag.substr(2, 2));
            }
        }
    }
    EXPECT_EQ(written, c.written);
    // The diagnostics modes have a console format of their own, covered by a separate test below.
    if (!Configuration::IsDiagnosticsMode(c.runMode)) {
        EXPECT_EQ(console_.Drain(), file);  // same lines, no colour codes on a pipe
    }
}

// With 9 in a server mode the structured log falls back to Information, which gives D2 to D5,
// while the factory lets nothing through, so no "L" line appears. In the diagnostics modes the
// minimum is never above Information: Warning, Error and 9 all give 2 to 5, and Debug still lowers
// it to 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelGates,
    testing::Values(
        GateCase{"ServerTrace",
                 RunMode::ServerOnly,
                 0,
                 {"L0", "L1", "L2", "L3", "L4", "L5", "D0", "D1", "D2", "D3", "D4", "D5"}},
        GateCase{"ServerInfo", RunMode::ServerOnly, 2, {"L2", "L3", "L4", "L5", "D2", "D3", "D4", "D5"}},
        GateCase{"ServerWarning", RunMode::ServerOnly, 3, {"L3", "L4", "L5", "D3", "D4", "D5"}},
        GateCase{"ConsoleError", RunMode::InterActiveOnly, 4, {"L4", "L5", "D4", "D5"}},
        GateCase{"ServerOutOfRange", RunMode::ServerOnly, 9, {"D2", "D3", "D4", "D5"}},
        GateCase{
            "DiagnosticsWarning", RunMode::Diagnostics, 3, {"L2", "L3", "L4", "L5", "D2", "D3", "D4", "D5"}},
        GateCase{"DiagnosticsDebug",
                 RunMode::Diagnostics,
                 1,
                 {"L1", "L2", "L3", "L4", "L5", "D1", "D2", "D3", "D4", "D5"}},
        GateCase{
            "ReplOutOfRange", RunMode::DiagnosticsRepl, 9, {"L2", "L3", "L4", "L5", "D2", "D3", "D4", "D5"}},
        GateCase{"ReplError", RunMode::DiagnosticsRepl, 4, {"L2", "L3", "L4", "L5", "D2", "D3", "D4", "D5"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StructuredLoggingSetupTest, WritesTheLineTemplateInUtcAndNamesTheFileByTheLocalDate) {
    const char* previous = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer that getenv returned; afterwards the
    // pointer is only compared with null.
    std::string saved = previous != nullptr ? previous : "";
    ::setenv("TZ", "IST-5:30", 1);
    ::tzset();
    // 23:59:59.999 UTC is already the next day in that zone.
    clock_.Set(std::chrono::sys_days(std::chrono::year(2026) / 1 / 31) + std::chrono::hours(23) +
               std::chrono::minutes(59) + std::chrono::seconds(59) + std::chrono::milliseconds(999));
    // A POSIX zone string counts westward, so "IST-5:30" lies 5:30 ahead of UTC and the local time
    // is 05:29:59.999 on 1 February. The lines must still say 31 January, and the file name
    // 20260201.
    LumiqServerConfiguration settings;
    auto structuredLog = StructuredLoggingSetup::CreateStructuredLog(settings, Options());
    StructuredLoggingSetup::CreateLoggerFactory(structuredLog, settings)
        ->CreateLogger("Lumiqhost.SocketServer.SocketService")
        .Warning("Client {ClientId} sent {Count} bytes", std::string("c-1"), 42);
    Lumiq::Log::Logger(structuredLog, "")
        .Critical("Unhandled exception occurred. IsTerminating: {IsTerminating}", true);
    // The zone may be restored only after the last line is written, because the file name depends
    // on it. The checks come after the restore, so a failure cannot leave the changed zone to
    // later tests.
    structuredLog->CloseAndFlush();
    if (previous != nullptr) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();

    // Strings appear without quotes and a bool as "True". The logger with an empty name leaves
    // nothing between the level and the colon.
    const std::string expected =
        "2026-01-31T23:59:59.999Z [WRN] Lumiqhost.SocketServer.SocketService: Client c-1 sent 42 bytes\n"
        "2026-01-31T23:59:59.999Z [FTL] : Unhandled exception occurred. IsTerminating: True\n";
    EXPECT_EQ(FileNames(folder_.Path()), std::set<std::string>{"lqh20260201.log"});
    EXPECT_EQ(ReadText(folder_.Path() / "lqh20260201.log"), expected);
    EXPECT_EQ(console_.Drain(), expected);
}

// A client's text that tries to start a log line of its own stays inside its line, in the file and on
// the console; the exception after the message keeps its own line.
TEST_F(StructuredLoggingSetupTest, ClientTextCannotForgeALogLine) {
    clock_.Set(std::chrono::sys_days(std::chrono::year(2026) / 3 / 10) + std::chrono::hours(9));
    LumiqServerConfiguration settings;
    auto structuredLog = StructuredLoggingSetup::CreateStructuredLog(settings, Options());
    const Lumiq::Log::Logger logger =
        StructuredLoggingSetup::CreateLoggerFactory(structuredLog, settings)
            ->CreateLogger("Lumiqhost.SocketServer.SocketMessageReceivedHandler");
    // The text holds a line break, a complete imitation of a log line and an escape sequence that
    // clears a terminal.
    const std::string forged = "hello\r\n2026-01-01T00:00:00.000Z [FTL] Lumiqhost.Program: forged\x1B[2J";
    logger.Error(std::make_exception_ptr(std::runtime_error("Unexpected character.\nAt offset 0.")),
                 "An error occurred while deserializing message {Message}", forged);
    logger.Warning("Received unknown command: {Message}", forged);
    structuredLog->CloseAndFlush();

    const std::string shown = "hello\\r\\n2026-01-01T00:00:00.000Z [FTL] Lumiqhost.Program: forged\\u001B[2J";
    // The exception follows the message as type name, colon and text, and the line feed inside its
    // text is kept. The warning has no exception, so its line ends with the message.
    const std::string expected =
        "2026-03-10T09:00:00.000Z [ERR] Lumiqhost.SocketServer.SocketMessageReceivedHandler: An error "
        "occurred while deserializing message " +
        shown +
        "\n"
        "std::runtime_error: Unexpected character.\nAt offset 0.\n"
        "2026-03-10T09:00:00.000Z [WRN] Lumiqhost.SocketServer.SocketMessageReceivedHandler: Received "
        "unknown command: " +
        shown + "\n";
    EXPECT_EQ(OnlyLogFile(), expected);
    EXPECT_EQ(console_.Drain(), expected);
}

TEST_F(StructuredLoggingSetupTest, DiagnosticsModesUseTheEnginesConsoleFormatterAndTheirOwnFile) {
    for (RunMode runMode : {RunMode::Diagnostics, RunMode::DiagnosticsRepl}) {
        LumiqServerConfiguration settings;
        settings.SetRunMode(runMode);
        settings.SetScriptPath("run.repl");
        StructuredLoggingOptions options = Options();
        // Stays empty if the factory callback is not called, so the comparison below also proves
        // that the call took place.
        std::optional<std::string> seenScriptPath;
        options.diagnosticsConsoleFormatter =
            [&](const LumiqServerConfiguration& bound,
                std::shared_ptr<const Lumiq::Log::ILogEventFormatter> line) {
                // Shows that the callback receives the same settings that the log is created from.
                seenScriptPath = bound.ScriptPath();
                // Wraps the standard line formatter instead of replacing it, so the console line
                // must be the prefix followed by the usual line.
                struct ApiFormatter final : Lumiq::Log::ILogEventFormatter {
                    std::shared_ptr<const Lumiq::Log::ILogEventFormatter> inner;
                    void Format(const Lumiq::Log::LogEvent& event, std::string& output) const override {
                        output += "API:";
                        inner->Format(event, output);
                    }
                };
                auto formatter = std::make_shared<ApiFormatter>();
                formatter->inner = std::move(line);
                return formatter;
            };
        auto structuredLog = StructuredLoggingSetup::CreateStructuredLog(settings, options);
        // The braces hold no valid property name, so the template parser must leave the JSON text
        // as it is.
        Lumiq::Log::Logger(structuredLog, "Lumiqhost.Diagnostics.Test").Information("{\"id\":1}");
        structuredLog->CloseAndFlush();

        const std::string line = "2026-03-10T";
        EXPECT_EQ(seenScriptPath, std::optional<std::string>("run.repl"));
        std::string console = console_.Drain();
        // rfind with position 0 can match only at the start of the text, so this tests for a
        // prefix.
        EXPECT_EQ(console.rfind("API:" + line, 0), 0u) << console;
        std::string file = ReadText(folder_.Path() / "lqh-diag20260310.log");
        // The file starts with the timestamp and not with "API:", so the wrapped formatter applies
        // to the console alone.
        EXPECT_EQ(file.rfind(line, 0), 0u) << file;
        EXPECT_NE(file.find("[INF] Lumiqhost.Diagnostics.Test: {\"id\":1}\n"), std::string::npos) << file;
        // Both modes write to the same file name on the same day. Left in place, the first mode's
        // line would satisfy the file checks of the second.
        std::filesystem::remove(folder_.Path() / "lqh-diag20260310.log");
    }
    EXPECT_EQ(StructuredLoggingSetup::LogFileBaseName(RunMode::ServerInterActive), "lqh");
    // A value cast from 7 gets the server name too, so "lqh" is also the answer for a mode that is
    // not recognised.
    EXPECT_EQ(StructuredLoggingSetup::LogFileBaseName(static_cast<RunMode>(7)), "lqh");
}

TEST_F(StructuredLoggingSetupTest, ColoursTheConsoleOnlyOnATerminal) {
    // A pseudo-terminal: the log writes to the terminal end, which counts as a terminal, and the
    // test reads the output from the master. O_NOCTTY keeps it from becoming the test process's
    // controlling terminal.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    // Fatal checks here, since each following call needs the descriptor from the one before.
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ::fcntl(master, F_SETFL, O_NONBLOCK);

    LumiqServerConfiguration settings;
    StructuredLoggingOptions options = Options();
    options.consoleFd = terminal;
    auto onTerminal = StructuredLoggingSetup::CreateStructuredLog(settings, options);
    Lumiq::Log::Logger(onTerminal, "Lumiqhost.Test").Warning("careful");
    onTerminal->CloseAndFlush();
    std::string shown;
    char buffer[4096];
    ssize_t count;
    // The terminal end is still open, so the loop ends when the non-blocking read finds nothing
    // more.
    while ((count = ::read(master, buffer, sizeof buffer)) > 0) {
        shown.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(terminal);
    ::close(master);
    // The standard sequence for yellow text, used here for a warning. The file written by the same
    // log must contain no escape character at all.
    EXPECT_NE(shown.find("\x1b[33m"), std::string::npos) << shown;
    EXPECT_EQ(OnlyLogFile().find('\x1b'), std::string::npos);
}

TEST_F(StructuredLoggingSetupTest, AddStructuredLoggingInstallsTheLogOrPropagatesTheBindingFailure) {
    // The installed log is process-wide, so the failed attempt is judged against whatever was
    // there before.
    auto before = Lumiq::Log::ProcessLog::Current();
    Configuration::HostConfigurationBuilder bad;
    bad.AddValue("LogLevel", "Verbose");
    EXPECT_THROW(StructuredLoggingSetup::AddStructuredLogging(bad.Build(), Options()),
                 Configuration::ConfigurationException);
    EXPECT_EQ(Lumiq::Log::ProcessLog::Current(), before);
    // The failure comes before any log file is opened.
    EXPECT_TRUE(FileNames(folder_.Path()).empty());

    Configuration::HostConfigurationBuilder good;
    good.AddValue("LogLevel", "Error");
    auto installed = StructuredLoggingSetup::AddStructuredLogging(good.Build(), Options());
    EXPECT_EQ(Lumiq::Log::ProcessLog::Current(), installed);
    EXPECT_EQ(installed->MinimumLevel(), LogLevel::Error);
    // Takes the log out of the process-wide slot before closing it; its clock and console belong
    // to this fixture and must not be used by a later test.
    Lumiq::Log::ProcessLog::Install(Lumiq::Log::LogPipeline::Silent());
    installed->CloseAndFlush();
}

TEST_F(StructuredLoggingSetupTest, StartupLogShowsErrorsOnStandardErrorBeforeTheSettingsAreRead) {
    // Takes only a descriptor and no settings, so nothing from the configuration can influence
    // what is shown.
    auto startupLog = StructuredLoggingSetup::InstallStartupLog(console_.WriteFd());
    Lumiq::Log::Logger logger = Lumiq::Log::ProcessLog::ForContext("Lumiqhost.LumiqServerApplication");
    logger.Information("not shown");
    logger.Warning("not shown either");
    logger.Critical(std::make_exception_ptr(std::runtime_error("bad value")),
                    "Application terminated unexpectedly");
    Lumiq::Log::ProcessLog::Install(Lumiq::Log::LogPipeline::Silent());
    startupLog->CloseAndFlush();
    std::string shown = console_.Drain();
    // One search covers both lines, because "not shown either" contains the same words.
    EXPECT_EQ(shown.find("not shown"), std::string::npos) << shown;
    // There is no clock to set for this log, so only the "Z" that ends the timestamp is compared.
    EXPECT_NE(shown.find("Z [FTL] Lumiqhost.LumiqServerApplication: Application terminated unexpectedly\n"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("bad value"), std::string::npos) << shown;
}

}  // namespace
}  // namespace Lumiqhost::Logging
