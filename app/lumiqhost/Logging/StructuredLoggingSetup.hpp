#pragma once
// The logging set-up of the process: the structured log (enrichment, minimum level, console and rolling
// file outputs) and the level filter of the loggers that classes log through.
//
// Two gates: a line logged through a logger passes when its level is at least the filter level
// (ToLogLevel of LogLevel; None lets nothing through) and the structured log's minimum
// (ToStructuredLogLevel of LogLevel); a line written straight to the structured log needs only the
// minimum. In the diagnostics run modes both gates are capped at Information, so Information lines (the
// diagnostics replies) always pass.
//
// The console gets every level on standard output, through the line template (coloured only on a
// terminal) or, in the diagnostics run modes, through the formatter that the diagnostics engine hands in.
// The file output is "lqh<date>.log" ("lqh-diag<date>.log" in the diagnostics modes) in the working
// directory, rolling per RollingFileSink.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/lumiqhost/Configuration/HostConfiguration.hpp"
#include "base/log/ILogEventFormatter.hpp"
#include "base/log/LogLevel.hpp"
#include "base/log/LogPipeline.hpp"
#include "base/log/LoggerFactory.hpp"
#include "settings/Configuration/LumiqServerConfiguration.hpp"

namespace Lumiqhost::Logging {

// Makes the console formatter of a diagnostics run mode from the settings and the line template
// formatter (the diagnostics engine's formatters wrap it; the REPL's formatter also creates the shared
// REPL state). Returning nullptr keeps the line template.
using DiagnosticsConsoleFormatterFactory =
    std::function<std::shared_ptr<const Lumiq::Log::ILogEventFormatter>(
        const Configuration::LumiqServerConfiguration& settings,
        std::shared_ptr<const Lumiq::Log::ILogEventFormatter> lineFormatter)>;

struct StructuredLoggingOptions {
    std::filesystem::path logDirectory;  // the working directory when empty
    int consoleFd = STDOUT_FILENO;
    DiagnosticsConsoleFormatterFactory diagnosticsConsoleFormatter;
    // Time stamps of the events and the date of the log file; the system clock when empty.
    std::function<std::chrono::system_clock::time_point()> clock;
    std::uint64_t fileSizeLimitBytes = 52'428'800;
    std::size_t retainedFileCountLimit = 31;
};

class StructuredLoggingSetup {
  public:
    static constexpr std::string_view kFileBaseName = "lqh";
    static constexpr std::string_view kDiagnosticsFileBaseName = "lqh-diag";

    // The structured log's minimum level for these settings.
    static Lumiq::Log::LogLevel StructuredMinimumLevel(
        const Configuration::ILumiqServerConfiguration& settings);
    // The loggers' filter level for these settings.
    static Lumiq::Log::LogLevel FilterLevel(const Configuration::ILumiqServerConfiguration& settings);
    static std::string LogFileBaseName(Configuration::RunMode runMode);

    // Binds the settings (a binding failure propagates), builds the structured log and installs it as
    // the process-wide log (ProcessLog). The previous process-wide log is not closed.
    static std::shared_ptr<Lumiq::Log::LogPipeline> AddStructuredLogging(
        const Configuration::HostConfiguration& configuration, const StructuredLoggingOptions& options = {});
    // The same from settings already bound; installs nothing.
    static std::shared_ptr<Lumiq::Log::LogPipeline> CreateStructuredLog(
        const Configuration::LumiqServerConfiguration& settings,
        const StructuredLoggingOptions& options = {});

    // The loggers of the classes: the level filter over the given structured log.
    static std::shared_ptr<Lumiq::Log::LoggerFactory> CreateLoggerFactory(
        std::shared_ptr<Lumiq::Log::LogPipeline> structuredLog,
        const Configuration::ILumiqServerConfiguration& settings);

    // The log of the start-up before the structured log exists: Error and Fatal lines on standard error
    // in the line template. Installed as the process-wide log, so a start-up that fails before the
    // settings are read still says why.
    static std::shared_ptr<Lumiq::Log::LogPipeline> InstallStartupLog(int fd = STDERR_FILENO);
};

}  // namespace Lumiqhost::Logging
