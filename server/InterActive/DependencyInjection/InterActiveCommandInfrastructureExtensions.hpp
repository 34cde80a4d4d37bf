#pragma once

#include <memory>
#include <vector>

#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "server/InterActive/Command/IInterActiveCommandBase.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::DependencyInjection {

// Makes the console's pieces: its client identity (one per process) and the 25 console commands, one
// instance each, in registration order (the order the executor tries them in). Called on the thread
// that assembles the console; throws only std::bad_alloc.
class InterActiveCommandInfrastructureExtensions {
  public:
    static std::shared_ptr<InterActiveCommandStorage> AddInterActiveCommandInfrastructure();

    static std::vector<std::shared_ptr<Command::IInterActiveCommandBase>> AddGeneratedInterActiveCommands(
        const std::shared_ptr<InterActiveCommandStorage>& storage,
        const std::shared_ptr<const Canon::State::ICanonStateStore>& stateStore,
        const Lumiq::Log::LoggerFactory& loggers);
};

}  // namespace Lumiqhost::InterActive::DependencyInjection
