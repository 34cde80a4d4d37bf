/*
 * Assembles the host with the diagnostics engine's registration for run modes 3 and 4 and inspects
 * what was registered; the tests never start the host. Each assembly runs in the same order:
 * sources, builder, SetDiagnostics, structured logging, then the server's services. The
 * parameterised test compares workers, engine parts and formatter type with its case, and the last
 * test checks that two REPL objects share one state.
 */
#include "app/lumiqhost/Hosting/DiagnosticsEngineRegistration.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/lumiqhost/BuilderExtensions.hpp"
#include "base/log/LineTemplateFormatter.hpp"
#include "diagnostics/engine/Logging/DiagnosticsConsoleFormatter.hpp"
#include "diagnostics/engine/Repl/DiagnosticsReplService.hpp"
#include "diagnostics/engine/Repl/Output/ReplConsoleFormatter.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiqhost::Hosting {
namespace {

using Diagnostics::DependencyInjection::DiagnosticsServices;

// What one run mode should register: frontEnds are the workers expected ahead of the camera
// workers, and the flag says whether the console formatter is the engine's plain one.
struct RegistrationCase {
    const char* name;
    const char* runMode;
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
        builder->SetDiagnostics(DiagnosticsEngineRegistration::Registration());
        Lumiqhost::Logging::StructuredLoggingOptions logging;
        logging.logDirectory = folder_.Path();
        BuilderExtensions::AddStructuredLogging(*builder, logging);
        BuilderExtensions::AddLumiqServer(*builder);
        return builder;
    }

    // Serves as both content root and log directory, so settings files and logs of a case stay
    // inside the temporary folder.
    Lumiq::Testing::TempDirectory folder_;
};

// Both diagnostics modes get the whole engine and its camera-event observers; run mode 3 gets the
// console worker and run mode 4 the REPL's, ahead of the camera workers; only run mode 3 gets the
// engine's plain console form.
TEST_P(DiagnosticsRegistrationTest, RegistersTheEngineAndTheModesFrontEnd) {
    auto builder = Assemble();
    const auto& services = builder->Services();

    std::vector<std::string> workers;
    for (const auto& service : services.HostedServices) {
        workers.push_back(service->Name());
    }
    // Guards the two checks below, which would otherwise reach past the end of a short list; the
    // extra one is the first camera worker.
    ASSERT_GE(workers.size(), GetParam().frontEnds.size() + 1);
    EXPECT_EQ(std::vector<std::string>(workers.begin(), workers.begin() + GetParam().frontEnds.size()),
              GetParam().frontEnds);
    EXPECT_EQ(workers[GetParam().frontEnds.size()], "CanonExecutorWorker");

    // static_pointer_cast makes no run-time check, so this holds only while the registration
    // stores a DiagnosticsServices here. A null pointer stays null and is caught by the next line.
    const auto engine = std::static_pointer_cast<DiagnosticsServices>(services.DiagnosticsEngine);
    ASSERT_NE(engine, nullptr);
    EXPECT_NE(engine->Initializer, nullptr);
    EXPECT_NE(engine->RequestReader, nullptr);
    ASSERT_NE(engine->Dispatcher, nullptr);
    // Handlers, method names and command descriptors must agree in number, so a method added to
    // one of the three alone is noticed. Only the counts are compared, not the names.
    EXPECT_EQ(engine->Dispatcher->Handlers().size(), engine->Initializer->MethodNames().size());
    EXPECT_EQ(engine->CommandDescriptors->Get().Descriptors().size(), engine->Dispatcher->Handlers().size());
    EXPECT_FALSE(services.EventObservers.empty());

    // Asks the registration for its formatter directly and tells the type by dynamic_cast, which
    // gives null for any other class, as expected in run mode 4.
    const auto formatter = builder->Diagnostics().ConsoleFormatter(
        *services.Settings, std::make_shared<const Lumiq::Log::LineTemplateFormatter>());
    EXPECT_EQ(
        dynamic_cast<const Diagnostics::Logging::DiagnosticsConsoleFormatter*>(formatter.get()) != nullptr,
        GetParam().diagnosticsConsoleFormatter);
}

INSTANTIATE_TEST_SUITE_P(
    RunModes, DiagnosticsRegistrationTest,
    ::testing::Values(RegistrationCase{"Diagnostics", "3", {"DiagnosticsConsoleService"}, true},
                      RegistrationCase{"DiagnosticsRepl", "4", {"DiagnosticsReplService"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The logging set-up's console formatter of run mode 4 and the REPL's worker share the one REPL state,
// whose raw output starts on when a script path is set.
TEST(DiagnosticsReplRegistrationTest, ConsoleFormatterAndReplShareTheOneState) {
    // Both passes build everything anew, so the raw output state of the first cannot carry over to
    // the second.
    for (const bool withScript : {false, true}) {
        Lumiq::Testing::TempDirectory folder;
        Configuration::HostConfigurationSources sources;
        sources.commandLineArguments = {"--RunMode", "4"};
        if (withScript) {
            sources.commandLineArguments.insert(sources.commandLineArguments.end(),
                                                {"--ScriptPath", "a.repl"});
        }
        sources.contentRoot = folder.Path();
        Hosting::LumiqServerHostBuilder builder(sources);
        builder.SetDiagnostics(DiagnosticsEngineRegistration::Registration());
        Lumiqhost::Logging::StructuredLoggingOptions logging;
        logging.logDirectory = folder.Path();
        logging.diagnosticsConsoleFormatter = builder.Diagnostics().ConsoleFormatter;  // as the program does
        BuilderExtensions::AddStructuredLogging(builder, logging);
        BuilderExtensions::AddLumiqServer(builder);

        // A formatter of another type becomes null in this cast, so the assertion below checks the
        // type as well as the presence.
        const auto formatter =
            std::dynamic_pointer_cast<const Diagnostics::Repl::Output::ReplConsoleFormatter>(
                builder.Diagnostics().ConsoleFormatter(
                    *builder.Services().Settings,
                    std::make_shared<const Lumiq::Log::LineTemplateFormatter>()));
        ASSERT_NE(formatter, nullptr);
        // Relies on the REPL worker being first in the list, which the parameterised test checks
        // for run mode 4.
        const auto worker = std::dynamic_pointer_cast<Diagnostics::Repl::DiagnosticsReplService>(
            builder.Services().HostedServices.front());
        ASSERT_NE(worker, nullptr);
        // Compares addresses: two separate states with equal contents would fail.
        EXPECT_EQ(formatter->State().get(), worker->State().get());
        EXPECT_EQ(worker->State()->RawOutput(), withScript);
    }
}

}  // namespace
}  // namespace Lumiqhost::Hosting
