#pragma once

#include <memory>

#include "base/host/IHostApplicationLifetime.hpp"
#include "base/log/LoggerFactory.hpp"
#include "base/util/Git/IGitVersion.hpp"
#include "camera/Canon/CameraLayerInterfaces.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "camera/SocketServer/INotificationSubscriptions.hpp"
#include "sdk/Canon/IEdsdkRunState.hpp"
#include "sdk/Utils/IEdsdkVersionResolver.hpp"
#include "server/Infrastructure/Command/Validation/HandlerValidation.hpp"
#include "settings/Configuration/ILumiqServerConfiguration.hpp"

namespace Lumiqhost::Command {

// What the command handlers are made from: the process's single instances they hold. Filled once when
// the pipeline is assembled and read-only afterwards; each handler takes what it needs when it is made.
struct CommandHandlerServices {
    std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> ApplicationLifetime;
    std::shared_ptr<const Lumiq::Log::LoggerFactory> Loggers;
    std::shared_ptr<Canon::State::ICanonStateStore> StateStore = {};
    // The validation chain over StateStore; filled by the pipeline's assembly when there is a store.
    Infrastructure::Command::Validation::HandlerValidation Validation = {};
    // The camera layer's single instances the handlers work through (operations, monitor, event
    // handlers, the SDK shutdown sequence); empty members where a test needs none.
    Canon::CameraLayerInterfaces Camera = {};
    std::shared_ptr<const Configuration::ILumiqServerConfiguration> Settings = {};
    std::shared_ptr<Canon::IEdsdkRunState> RunState = {};
    std::shared_ptr<SocketServer::INotificationSubscriptions> NotificationSubscriptions = {};
    std::shared_ptr<Utils::IEdsdkVersionResolver> VersionResolver = {};
    // The build constants cam_server_version reports; the build's own when empty.
    std::shared_ptr<const Utils::Git::IGitVersion> GitVersion = {};
};

}  // namespace Lumiqhost::Command
