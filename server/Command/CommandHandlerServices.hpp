#pragma once

#include <memory>

#include "base/host/IHostApplicationLifetime.hpp"
#include "base/log/LoggerFactory.hpp"

namespace Lumiqhost::Command {

// What the command handlers are made from: the process's single instances they hold. Filled once when
// the pipeline is assembled and read-only afterwards; each handler takes what it needs when it is made.
struct CommandHandlerServices {
    std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> ApplicationLifetime;
    std::shared_ptr<const Lumiq::Log::LoggerFactory> Loggers;
};

}  // namespace Lumiqhost::Command
