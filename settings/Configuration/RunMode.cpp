#include "settings/Configuration/RunMode.hpp"

namespace Lumiqhost::Configuration {

std::string_view Name(RunMode value) noexcept {
    switch (value) {
        case RunMode::InterActiveOnly:
            return "InterActiveOnly";
        case RunMode::ServerOnly:
            return "ServerOnly";
        case RunMode::ServerInterActive:
            return "ServerInterActive";
        case RunMode::Diagnostics:
            return "Diagnostics";
        case RunMode::DiagnosticsRepl:
            return "DiagnosticsRepl";
    }
    return {};
}

}  // namespace Lumiqhost::Configuration
