#pragma once

#include <memory>

#include "app/lumiqhost/Hosting/LumiqServerHostBuilder.hpp"
#include "app/lumiqhost/Logging/StructuredLoggingSetup.hpp"
#include "settings/Configuration/LumiqServerConfiguration.hpp"

namespace Lumiqhost {

// The registrations of the process, each adding to the host builder and returning it. AddLumiqServer
// registers everything in a fixed order: the socket and console front ends, the camera operations, the
// command pipeline, the diagnostics engine (run modes 3 and 4, through the builder's
// DiagnosticsModeRegistration), then the rest of the camera layer with its workers. The order of the
// hosted workers is their start order (and the reverse their stop order), so every front end starts
// before the camera workers and stops after them.
//
// Throws what the settings binding throws (ConfigurationException) and std::invalid_argument
// "Port must be greater than 0" for a server run mode with port 0. Main thread only, before Build.
class BuilderExtensions {
  public:
    using Builder = Hosting::LumiqServerHostBuilder;
    using Settings = std::shared_ptr<const Configuration::LumiqServerConfiguration>;

    // The structured log, installed as the process-wide log.
    static Builder& AddStructuredLogging(Builder& builder,
                                         const Logging::StructuredLoggingOptions& options = {});
    static Builder& AddLumiqServer(Builder& builder);

    // Binds the settings, makes the loggers' level filter and registers the settings record.
    static Builder& ConfigureLogging(Builder& builder, Settings& settings);
    static Builder& AddServerMode(Builder& builder, const Settings& settings);
    static Builder& AddInteractiveMode(Builder& builder, const Settings& settings);
    static Builder& AddDiagnosticsMode(Builder& builder, const Settings& settings);

  private:
    static void AddCameraOperations(Builder& builder);
    static void AddCommandInfrastructure(Builder& builder);
    static void AddCameraLayer(Builder& builder);
};

}  // namespace Lumiqhost
