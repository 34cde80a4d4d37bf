/*
 * Builds the process's log pipelines. AddStructuredLogging binds the settings, has
 * CreateStructuredLog assemble an enricher, a console sink and a rolling file sink behind a
 * minimum level, and installs the result process-wide. CreateLoggerFactory puts the loggers' own
 * filter in front of such a pipeline, with the same diagnostics cap on both levels.
 * InstallStartupLog installs a console-only pipeline through the same ProcessLog call, so it has
 * to run before AddStructuredLogging, not after.
 */
#include "app/lumiqhost/Logging/StructuredLoggingSetup.hpp"

#include <algorithm>
#include <vector>

#include "app/lumiqhost/Configuration/ConfigurationExtensions.hpp"
#include "app/lumiqhost/Configuration/LumiqServerLogLevelExtensions.hpp"
#include "app/lumiqhost/Logging/ConsoleColourFormatter.hpp"
#include "app/lumiqhost/Logging/RollingFileSink.hpp"
#include "app/lumiqhost/Logging/UtcTimestampEnricher.hpp"
#include "base/log/ConsoleSink.hpp"
#include "base/log/LineTemplateFormatter.hpp"
#include "base/log/ProcessLog.hpp"

namespace Lumiqhost::Logging {

using Configuration::LumiqServerLogLevelExtensions;
using Lumiq::Log::LogLevel;

namespace {

// Lowers a level stricter than Information and leaves a more verbose one alone: in a diagnostics
// mode Error becomes Information while Debug stays Debug. The comparison relies on LogLevel values
// rising with severity.
LogLevel CapForDiagnostics(LogLevel level, Configuration::RunMode runMode) {
    if (Configuration::IsDiagnosticsMode(runMode) &&
        static_cast<std::int32_t>(level) > static_cast<std::int32_t>(LogLevel::Information)) {
        return LogLevel::Information;
    }
    return level;
}

}  // namespace

LogLevel StructuredLoggingSetup::StructuredMinimumLevel(
    const Configuration::ILumiqServerConfiguration& settings) {
    return CapForDiagnostics(LumiqServerLogLevelExtensions::ToStructuredLogLevel(settings.LogLevel()),
                             settings.RunMode());
}

LogLevel StructuredLoggingSetup::FilterLevel(const Configuration::ILumiqServerConfiguration& settings) {
    return CapForDiagnostics(LumiqServerLogLevelExtensions::ToLogLevel(settings.LogLevel()),
                             settings.RunMode());
}

// Separate names also keep retention apart, as each sink deletes only files matching its own base
// name.
std::string StructuredLoggingSetup::LogFileBaseName(Configuration::RunMode runMode) {
    return std::string(Configuration::IsDiagnosticsMode(runMode) ? kDiagnosticsFileBaseName : kFileBaseName);
}

std::shared_ptr<Lumiq::Log::LogPipeline> StructuredLoggingSetup::AddStructuredLogging(
    const Configuration::HostConfiguration& configuration, const StructuredLoggingOptions& options) {
    Configuration::LumiqServerConfiguration settings =
        Configuration::ConfigurationExtensions::GetLumiqServerConfiguration(configuration);
    std::shared_ptr<Lumiq::Log::LogPipeline> structuredLog = CreateStructuredLog(settings, options);
    // Installed last, so an exception while binding or building leaves the current process-wide
    // log in place.
    Lumiq::Log::ProcessLog::Install(structuredLog);
    return structuredLog;
}

std::shared_ptr<Lumiq::Log::LogPipeline> StructuredLoggingSetup::CreateStructuredLog(
    const Configuration::LumiqServerConfiguration& settings, const StructuredLoggingOptions& options) {
    auto lineFormatter = std::make_shared<const Lumiq::Log::LineTemplateFormatter>();

    std::shared_ptr<const Lumiq::Log::ILogEventFormatter> consoleFormatter;
    // The factory is asked only in a diagnostics mode; a missing factory and a null result both
    // lead to the fallback below.
    if (Configuration::IsDiagnosticsMode(settings.RunMode()) && options.diagnosticsConsoleFormatter) {
        consoleFormatter = options.diagnosticsConsoleFormatter(settings, lineFormatter);
    }
    if (!consoleFormatter) {
        // Without its own formatter a diagnostics console stays uncoloured even on a terminal. The
        // explicit pointer type gives both branches of the conditional a common type.
        consoleFormatter = Configuration::IsDiagnosticsMode(settings.RunMode())
                               ? std::shared_ptr<const Lumiq::Log::ILogEventFormatter>(lineFormatter)
                               : ConsoleColourFormatter::Wrap(lineFormatter, options.consoleFd);
    }

    RollingFileSinkOptions fileOptions;
    fileOptions.directory = options.logDirectory;
    fileOptions.baseName = LogFileBaseName(settings.RunMode());
    fileOptions.fileSizeLimitBytes = options.fileSizeLimitBytes;
    fileOptions.retainedFileCountLimit = options.retainedFileCountLimit;
    // The file takes the plain template whatever the console uses, which keeps colour codes and
    // diagnostics formatting out of it.
    fileOptions.formatter = lineFormatter;
    // The pipeline below gets the same clock, but the file sink reads it again when writing, so a
    // line stamped just before midnight can land in the next day's file.
    fileOptions.clock = options.clock;

    Lumiq::Log::LogPipelineOptions pipelineOptions;
    pipelineOptions.minimumLevel = StructuredMinimumLevel(settings);
    // No ambient properties are pushed by this program, so the timestamp enricher is the only one.
    pipelineOptions.enrichers.push_back(std::make_shared<const UtcTimestampEnricher>());
    pipelineOptions.sinks.push_back(
        std::make_shared<Lumiq::Log::ConsoleSink>(consoleFormatter, options.consoleFd));
    pipelineOptions.sinks.push_back(std::make_shared<RollingFileSink>(std::move(fileOptions)));
    pipelineOptions.clock = options.clock;
    return Lumiq::Log::LogPipeline::Create(std::move(pipelineOptions));
}

std::shared_ptr<Lumiq::Log::LoggerFactory> StructuredLoggingSetup::CreateLoggerFactory(
    std::shared_ptr<Lumiq::Log::LogPipeline> structuredLog,
    const Configuration::ILumiqServerConfiguration& settings) {
    // The level is worked out here once and handed over as a value.
    return std::make_shared<Lumiq::Log::LoggerFactory>(std::move(structuredLog), FilterLevel(settings));
}

std::shared_ptr<Lumiq::Log::LogPipeline> StructuredLoggingSetup::InstallStartupLog(int fd) {
    Lumiq::Log::LogPipelineOptions pipelineOptions;
    // There is no file sink here, because the file's base name depends on the run mode, which
    // comes from the settings.
    pipelineOptions.minimumLevel = LogLevel::Error;
    pipelineOptions.enrichers.push_back(std::make_shared<const UtcTimestampEnricher>());
    pipelineOptions.sinks.push_back(std::make_shared<Lumiq::Log::ConsoleSink>(
        std::make_shared<const Lumiq::Log::LineTemplateFormatter>(), fd));
    std::shared_ptr<Lumiq::Log::LogPipeline> startupLog =
        Lumiq::Log::LogPipeline::Create(std::move(pipelineOptions));
    Lumiq::Log::ProcessLog::Install(startupLog);
    return startupLog;
}

}  // namespace Lumiqhost::Logging
