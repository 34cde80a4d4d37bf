#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/lumiqhost/Configuration/HostConfigurationBuilder.hpp"
#include "app/lumiqhost/Hosting/DiagnosticsModeRegistration.hpp"

namespace Lumiqhost {

// The host run of the process: builds the host from the arguments, checks that it runs on the process
// main thread, starts the host on a thread of its own and lends the calling (main) thread to the main
// loop until the loop ends; then waits for the host run within the host's stop deadline and disposes
// the host.
//
// After an orderly stop it writes "Application is stopping due to cancellation." to standard output,
// once. A failed host run requests the stop, is logged at Fatal ("Host terminated unexpectedly."), sets
// the process failure mark and ends RunAsync with OperationCanceledException. Failures of the set-up
// (settings, registrations, the main-thread check) propagate.
class LumiqServerApplication {
  public:
    static constexpr std::string_view kSourceContext = "Lumiqhost.LumiqServerApplication";
    static constexpr std::string_view kStoppingLine = "Application is stopping due to cancellation.";

    // Returns false when the host run or a hosted worker was still running at the deadline: the host was
    // then left undisposed, and the caller must end the process without running destructors.
    // `diagnostics` is the diagnostics engine's part of the assembly (empty in programs without it).
    static bool RunAsync(const Configuration::HostConfigurationSources& sources,
                         Hosting::DiagnosticsModeRegistration diagnostics = {});
};

}  // namespace Lumiqhost
