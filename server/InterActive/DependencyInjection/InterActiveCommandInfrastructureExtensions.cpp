/*
 * Assembles the objects the interactive console needs before it can run a line. The identity is
 * made first and then handed to the function that builds the command list, so the commands number
 * their requests from one counter under one client id. The resulting list goes to the command
 * executor, which searches it from front to back for each typed line. Both functions only create
 * objects: no command runs and no input is read here.
 */
#include "server/InterActive/DependencyInjection/InterActiveCommandInfrastructureExtensions.hpp"

#include "server/InterActive/Command/CamServerVersionInterActiveCommand.hpp"
#include "server/InterActive/Command/CloseInterActiveCommand.hpp"
#include "server/InterActive/Command/EchoInterActiveCommand.hpp"
#include "server/InterActive/Command/InfoInterActiveCommand.hpp"
#include "server/InterActive/Command/LvCloseInterActiveCommand.hpp"
#include "server/InterActive/Command/LvOpenInterActiveCommand.hpp"
#include "server/InterActive/Command/LvPictureInterActiveCommand.hpp"
#include "server/InterActive/Command/OpenInterActiveCommand.hpp"
#include "server/InterActive/Command/PowerZoomDriveInterActiveCommand.hpp"
#include "server/InterActive/Command/PowerZoomIsEnabledInterActiveCommand.hpp"
#include "server/InterActive/Command/PowerZoomPositionInterActiveCommand.hpp"
#include "server/InterActive/Command/PropertyDescInterActiveCommand.hpp"
#include "server/InterActive/Command/PropertyGetInterActiveCommand.hpp"
#include "server/InterActive/Command/PropertySetInterActiveCommand.hpp"
#include "server/InterActive/Command/QuitInterActiveCommand.hpp"
#include "server/InterActive/Command/RescanInterActiveCommand.hpp"
#include "server/InterActive/Command/SetFocusInterActiveCommand.hpp"
#include "server/InterActive/Command/SetLvFocusInterActiveCommand.hpp"
#include "server/InterActive/Command/SetLvPositionInterActiveCommand.hpp"
#include "server/InterActive/Command/SetupUnhandledDirPathInterActiveCommand.hpp"
#include "server/InterActive/Command/StartInterActiveCommand.hpp"
#include "server/InterActive/Command/StopInterActiveCommand.hpp"
#include "server/InterActive/Command/TakeInterActiveCommand.hpp"
#include "server/InterActive/Command/VolumeFormatInterActiveCommand.hpp"
#include "server/InterActive/Command/VolumeListInterActiveCommand.hpp"

namespace Lumiqhost::InterActive::DependencyInjection {

using namespace Command;

// Each call makes a fresh identity with its own creation time and a counter that starts again at
// 1. Call it once and pass the same pointer on; with two identities, requests from one console
// would carry different client ids and overlapping sequence numbers.
std::shared_ptr<InterActiveCommandStorage>
InterActiveCommandInfrastructureExtensions::AddInterActiveCommandInfrastructure() {
    return std::make_shared<InterActiveCommandStorage>();
}

// The commands share ownership of the storage, and those that work on a camera also receive the
// read-only state store. Commands such as echo, quit, start and stop are built without it. The
// logger factory is passed by reference, and the command constructors that can be seen here use it
// only to create their own logger.
std::vector<std::shared_ptr<IInterActiveCommandBase>>
InterActiveCommandInfrastructureExtensions::AddGeneratedInterActiveCommands(
    const std::shared_ptr<InterActiveCommandStorage>& storage,
    const std::shared_ptr<const Canon::State::ICanonStateStore>& stateStore,
    const Lumiq::Log::LoggerFactory& loggers) {
    // Position matters when two commands share a name: the executor stops at the first match, so
    // the later one would never be reached by that name. A new command has to be added to this
    // list, or its name ends in the executor's unknown-command error. The help listing is sorted
    // separately and does not depend on this order.
    return {
        std::make_shared<CamServerVersionInterActiveCommand>(storage, loggers),
        std::make_shared<CloseInterActiveCommand>(storage, stateStore, loggers),
        std::make_shared<EchoInterActiveCommand>(storage, loggers),
        std::make_shared<InfoInterActiveCommand>(storage, loggers),
        std::make_shared<LvCloseInterActiveCommand>(storage, stateStore, loggers),
        std::make_shared<LvOpenInterActiveCommand>(storage, stateStore, loggers),
        std::make_shared<LvPictureInterActiveCommand>(storage, stateStore, loggers),
        std::make_shared<OpenInterActiveCommand>(storage, stateStore, loggers),
        std::make_shared<PowerZoomDriveInterActiveCommand>(storage, stateStore, loggers),
        std::make_shared<PowerZoomIsEnabledInterActiveCommand>(storage, stateStore, loggers),
        std::make_shared<PowerZoomPositionInterActiveCommand>(storage, stateStore, loggers),
        std::make_shared<PropertyDescInterActiveCommand>(storage, stateStore, loggers),
        std::make_shared<PropertyGetInterActiveCommand>(storage, stateStore, loggers),
        std::make_shared<PropertySetInterActiveCommand>(storage, stateStore, loggers),
        std::make_shared<QuitInterActiveCommand>(storage, loggers),
        std::make_shared<RescanInterActiveCommand>(storage, loggers),
        std::make_shared<SetFocusInterActiveCommand>(storage, stateStore, loggers),
        std::make_shared<SetLvFocusInterActiveCommand>(storage, stateStore, loggers),
        std::make_shared<SetLvPositionInterActiveCommand>(storage, stateStore, loggers),
        std::make_shared<SetupUnhandledDirPathInterActiveCommand>(storage, stateStore, loggers),
        std::make_shared<StartInterActiveCommand>(storage, loggers),
        std::make_shared<StopInterActiveCommand>(storage, loggers),
        std::make_shared<TakeInterActiveCommand>(storage, stateStore, loggers),
        std::make_shared<VolumeFormatInterActiveCommand>(storage, stateStore, loggers),
        std::make_shared<VolumeListInterActiveCommand>(storage, stateStore, loggers),
    };
}

}  // namespace Lumiqhost::InterActive::DependencyInjection
