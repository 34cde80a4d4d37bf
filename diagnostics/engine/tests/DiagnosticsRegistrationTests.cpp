/*
 * Assembles the server's host builder for a run mode and checks what the diagnostics registration
 * added to it. Each case names the run mode, the workers expected at the front and whether the
 * engine supplies the console formatter. The services are only inspected after assembly; the test
 * itself starts no worker.
 */
#include "diagnostics/engine/DependencyInjection/HostApplicationBuilderExtensions.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/log/LineTemplateFormatter.hpp"
#include "diagnostics/engine/Logging/DiagnosticsConsoleFormatter.hpp"
#include "server/BuilderExtensions.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiqhost::Diagnostics::DependencyInjection {
namespace {

struct RegistrationCase {
    const char* name;
    const char* runMode;
    // Expected names of the hosted services ahead of the camera workers, in order; empty when the
    // mode adds none.
    std::vector<std::string> frontEnds;
    bool diagnosticsConsoleFormatter;
};

class DiagnosticsRegistrationTest : public ::testing::TestWithParam<RegistrationCase> {
  protected:
    // The program's assembly for the case's run mode, with the engine's registration handed in.
    std::unique_ptr<Hosting::LumiqServerHostBuilder> Assemble() {
        Configuration::HostConfigurationSources sources;
        sources.commandLineArguments = {"--RunMode", GetParam().runMode};
        sources.contentRoot = folder_.Path();
        auto builder = std::make_unique<Hosting::LumiqServerHostBuilder>(sources);
        builder->SetDiagnostics(HostApplicationBuilderExtensions::Registration());
        Lumiqhost::Logging::StructuredLoggingOptions logging;
        logging.logDirectory = folder_.Path();
        BuilderExtensions::AddStructuredLogging(*builder, logging);
        BuilderExtensions::AddLumiqServer(*builder);
        return builder;
    }

    // Serves as both content root and log directory, so a case works in a folder of its own.
    Lumiq::Testing::TempDirectory folder_;
};

// Both diagnostics modes get the whole engine and its camera-event observers; only run mode 3 gets the
// console worker, ahead of the camera workers, and the engine's console form.
TEST_P(DiagnosticsRegistrationTest, RegistersTheEngineAndTheModesFrontEnd) {
    auto builder = Assemble();
    const auto& services = builder->Services();

    std::vector<std::string> workers;
    for (const auto& service : services.HostedServices) {
        workers.push_back(service->Name());
    }
    // Guards the iterator range and the index used below: with one front end at least two workers
    // are needed, with none at least one. The worker right behind the front ends must be the
    // camera executor, at index 1 for run mode 3 and index 0 for run mode 4.
    ASSERT_GE(workers.size(), GetParam().frontEnds.size() + 1);
    EXPECT_EQ(std::vector<std::string>(workers.begin(), workers.begin() + GetParam().frontEnds.size()),
              GetParam().frontEnds);
    EXPECT_EQ(workers[GetParam().frontEnds.size()], "CanonExecutorWorker");

    // The static cast checks nothing at run time, so the slot must really hold a
    // DiagnosticsServices object; the null check only shows that it was filled.
    const auto engine = std::static_pointer_cast<DiagnosticsServices>(services.DiagnosticsEngine);
    ASSERT_NE(engine, nullptr);
    EXPECT_NE(engine->Initializer, nullptr);
    EXPECT_NE(engine->RequestReader, nullptr);
    ASSERT_NE(engine->Dispatcher, nullptr);
    // Initializer, dispatcher and command descriptors must agree on the number of methods, so a
    // handler missing from one of them shows up here.
    EXPECT_EQ(engine->Dispatcher->Handlers().size(), engine->Initializer->MethodNames().size());
    EXPECT_EQ(engine->CommandDescriptors->Get().Descriptors().size(), engine->Dispatcher->Handlers().size());
    EXPECT_FALSE(services.EventObservers.empty());

    // The builder's hook is given a plain line formatter as the fallback. The cast yields null for
    // every other formatter type and for a null result, so both count as not being the engine's
    // form.
    const auto formatter = builder->Diagnostics().ConsoleFormatter(
        *services.Settings, std::make_shared<const Lumiq::Log::LineTemplateFormatter>());
    EXPECT_EQ(dynamic_cast<const Logging::DiagnosticsConsoleFormatter*>(formatter.get()) != nullptr,
              GetParam().diagnosticsConsoleFormatter);
}

INSTANTIATE_TEST_SUITE_P(
    RunModes, DiagnosticsRegistrationTest,
    ::testing::Values(RegistrationCase{"Diagnostics", "3", {"DiagnosticsConsoleService"}, true},
                      RegistrationCase{"DiagnosticsRepl", "4", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Lumiqhost::Diagnostics::DependencyInjection
