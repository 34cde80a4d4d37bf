/*
 * Creates one parser object for each command the process can read and returns them as a single
 * list. The parsers are shared and const, so callers can use only their const operations, such as
 * TryParse.
 */
#include "server/Command/Parser/GeneratedParsers.hpp"

namespace Lumiqhost::Command::Parser {

// Each call builds a fresh set. A new command needs its parser added here, or the returned list
// will not contain it. The logger factory is used only while the list is built, for the one parser
// that takes a logger.
std::vector<std::shared_ptr<const ICommandParser>> GeneratedParsers::AddGeneratedParsers(
    const Lumiq::Log::LoggerFactory& loggers) {
    // Each pointer converts to the common ICommandParser type; a caller can tell the entries apart
    // by ParserType, which CommandParser takes from its request type's kCmd.
    return {
        std::make_shared<const CamServerVersionParser>(),
        std::make_shared<const CloseCmdParser>(),
        std::make_shared<const EchoCmdParser>(),
        std::make_shared<const InfoCmdParser>(),
        std::make_shared<const LvCloseCmdParser>(),
        std::make_shared<const LvOpenCmdParser>(),
        std::make_shared<const LvPictureCmdParser>(),
        std::make_shared<const NotificationsCmdParser>(),
        std::make_shared<const OpenCmdParser>(),
        std::make_shared<const PowerZoomDriveCmdParser>(),
        std::make_shared<const PowerZoomIsEnabledCmdParser>(),
        std::make_shared<const PowerZoomPositionCmdParser>(),
        std::make_shared<const PropertyDescParser>(),
        std::make_shared<const PropertyGetParser>(),
        std::make_shared<const PropertySetParser>(),
        std::make_shared<const QuitCmdParser>(),
        std::make_shared<const RescanCmdParser>(),
        std::make_shared<const SetupUnhandledDirPathCmdParser>(),
        std::make_shared<const StartCmdParser>(),
        std::make_shared<const StopCmdParser>(),
        std::make_shared<const TakeCmdParser>(),
        std::make_shared<const VolumeFormatCmdParser>(),
        std::make_shared<const VolumeListCmdParser>(),
        std::make_shared<const SetCmdParser>(loggers.CreateLogger(SetCmdParser::kSourceContext)),
    };
}

}  // namespace Lumiqhost::Command::Parser
