/*
 * Derives both the handler factory's entries and the request registry from a single compile-time
 * list of handler types. The registry leads from a request type to a handler type, and the factory
 * leads from that handler type to a new instance. Because both are expanded from the same list, a
 * handler added there appears in both.
 */
#include "server/Command/GeneratedCommandHandlers.hpp"

#include <typeindex>
#include <vector>

#include "server/Command/CamServerVersionHandler.hpp"
#include "server/Command/CloseCmdHandler.hpp"
#include "server/Command/EchoHandler.hpp"
#include "server/Command/InfoCmdHandler.hpp"
#include "server/Command/LvCloseCmdHandler.hpp"
#include "server/Command/LvOpenCmdHandler.hpp"
#include "server/Command/LvPictureCmdHandler.hpp"
#include "server/Command/NotificationsCmdHandler.hpp"
#include "server/Command/OpenCmdHandler.hpp"
#include "server/Command/PowerZoomDriveCmdHandler.hpp"
#include "server/Command/PowerZoomIsEnabledCmdHandler.hpp"
#include "server/Command/PowerZoomPositionCmdHandler.hpp"
#include "server/Command/PropertyDescHandler.hpp"
#include "server/Command/PropertyGetHandler.hpp"
#include "server/Command/PropertySetHandler.hpp"
#include "server/Command/QuitHandler.hpp"
#include "server/Command/RescanCmdHandler.hpp"
#include "server/Command/SetFocusCmdHandler.hpp"
#include "server/Command/SetLvFocusCmdHandler.hpp"
#include "server/Command/SetLvPositionCmdHandler.hpp"
#include "server/Command/SetupUnhandledDirPathCmdHandler.hpp"
#include "server/Command/StartCmdHandler.hpp"
#include "server/Command/StopCmdHandler.hpp"
#include "server/Command/TakeCmdHandler.hpp"
#include "server/Command/VolumeFormatCmdHandler.hpp"
#include "server/Command/VolumeListCmdHandler.hpp"
#include "server/Infrastructure/Command/MessageTypeNames.hpp"

namespace Lumiqhost::Command {

namespace {

using Infrastructure::Command::CommandHandlerFactory;
using Infrastructure::Command::CommandHandlerRegistration;
using Infrastructure::Command::CommandHandlerRegistry;

// Each listed type must offer a static Create taking the services and a RequestType; a type
// lacking either fails to compile once these members are used.
template <class... Handlers>
struct HandlerList {
    // The fold over the comma operator calls Add once per type, in list order. Each creator
    // captures its own copy of the services, so they must be completely filled before this call:
    // later changes to the caller's struct are not seen. The copied shared pointers also keep the
    // instances alive as long as the factory holds the creators.
    static void AddTo(CommandHandlerFactory& factory, const CommandHandlerServices& services) {
        (factory.Add(std::type_index(typeid(Handlers)),
                     [services] {
                         return std::unique_ptr<Infrastructure::Command::ICommandHandler>(
                             Handlers::Create(services));
                     }),
         ...);
    }
    static std::vector<CommandHandlerRegistration> Registrations() {
        // Expands to one entry per handler in list order. For EchoHandler the entry holds the type
        // index of its request type, the type index of EchoHandler and its full name. The
        // handler's type index is the same key AddTo uses, which is what ties the two tables
        // together.
        return {CommandHandlerRegistration{
            std::type_index(typeid(typename Handlers::RequestType)), std::type_index(typeid(Handlers)),
            Infrastructure::Command::MessageTypeNames::FullName(typeid(Handlers))}...};
    }
};

// Every handler of the process, once.
using Handlers =
    HandlerList<EchoHandler, CamServerVersionHandler, StartCmdHandler, RescanCmdHandler, InfoCmdHandler,
                OpenCmdHandler, CloseCmdHandler, QuitHandler, StopCmdHandler, PropertySetHandler,
                PropertyGetHandler, PropertyDescHandler, LvOpenCmdHandler, LvCloseCmdHandler,
                LvPictureCmdHandler, SetLvPositionCmdHandler, SetLvFocusCmdHandler, SetFocusCmdHandler,
                SetupUnhandledDirPathCmdHandler, PowerZoomDriveCmdHandler, PowerZoomIsEnabledCmdHandler,
                PowerZoomPositionCmdHandler, VolumeListCmdHandler, VolumeFormatCmdHandler,
                NotificationsCmdHandler, TakeCmdHandler>;

}  // namespace

void GeneratedCommandHandlers::AddGeneratedHandlers(CommandHandlerFactory& factory,
                                                    const CommandHandlerServices& services) {
    Handlers::AddTo(factory, services);
}

// Needs no services, since the entries hold only type information and names; no handler is created
// here.
CommandHandlerRegistry GeneratedCommandHandlers::BuildGeneratedCommandHandlerRegistry() {
    return CommandHandlerRegistry(Handlers::Registrations());
}

}  // namespace Lumiqhost::Command
