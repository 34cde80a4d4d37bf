/*
 * Gives each single-request command a named parser type by instantiating the CommandParser
 * template with its request class, and declares the factory that builds the whole set. The names
 * are aliases, not new classes: two that named the same request would be one type, and none can be
 * forward-declared with "class", so code that needs one includes this header. Control starts at
 * the factory, which hands the parsers out behind ICommandParser. From then on a parser is
 * identified by its ParserType and used through the TryParse that yields an IMessage, without its
 * concrete type being named.
 */
#pragma once

#include <memory>
#include <vector>

#include "base/log/LoggerFactory.hpp"
#include "protocol/request/CamServerVersionRequest.hpp"
#include "protocol/request/CloseCmdRequest.hpp"
#include "protocol/request/EchoCmdRequest.hpp"
#include "protocol/request/InfoCmdRequest.hpp"
#include "protocol/request/LvCloseRequest.hpp"
#include "protocol/request/LvOpenRequest.hpp"
#include "protocol/request/LvPictureRequest.hpp"
#include "protocol/request/NotificationsCmdRequest.hpp"
#include "protocol/request/OpenCmdRequest.hpp"
#include "protocol/request/PowerZoomDriveRequest.hpp"
#include "protocol/request/PowerZoomIsEnabledRequest.hpp"
#include "protocol/request/PowerZoomPositionRequest.hpp"
#include "protocol/request/PropertyDescRequest.hpp"
#include "protocol/request/PropertyGetRequest.hpp"
#include "protocol/request/PropertySetRequest.hpp"
#include "protocol/request/QuitCmdRequest.hpp"
#include "protocol/request/RescanCmdRequest.hpp"
#include "protocol/request/SetupUnhandledDirPathRequest.hpp"
#include "protocol/request/StartCmdRequest.hpp"
#include "protocol/request/StopCmdRequest.hpp"
#include "protocol/request/TakeCmdRequest.hpp"
#include "protocol/request/VolumeFormatRequest.hpp"
#include "protocol/request/VolumeListRequest.hpp"
#include "server/Command/Parser/CommandParser.hpp"
#include "server/Command/Parser/ICommandParser.hpp"
#include "server/Command/Parser/SetCmdParser.hpp"

namespace Lumiqhost::Command::Parser {

// The 23 parsers of one request type each; "set" has SetCmdParser.
using CamServerVersionParser = CommandParser<LumiqServerApi::Request::CamServerVersionRequest>;
using CloseCmdParser = CommandParser<LumiqServerApi::Request::CloseCmdRequest>;
using EchoCmdParser = CommandParser<LumiqServerApi::Request::EchoCmdRequest>;
using InfoCmdParser = CommandParser<LumiqServerApi::Request::InfoCmdRequest>;
using LvCloseCmdParser = CommandParser<LumiqServerApi::Request::LvCloseRequest>;
using LvOpenCmdParser = CommandParser<LumiqServerApi::Request::LvOpenRequest>;
using LvPictureCmdParser = CommandParser<LumiqServerApi::Request::LvPictureRequest>;
using NotificationsCmdParser = CommandParser<LumiqServerApi::Request::NotificationsCmdRequest>;
using OpenCmdParser = CommandParser<LumiqServerApi::Request::OpenCmdRequest>;
using PowerZoomDriveCmdParser = CommandParser<LumiqServerApi::Request::PowerZoomDriveRequest>;
using PowerZoomIsEnabledCmdParser = CommandParser<LumiqServerApi::Request::PowerZoomIsEnabledRequest>;
using PowerZoomPositionCmdParser = CommandParser<LumiqServerApi::Request::PowerZoomPositionRequest>;
using PropertyDescParser = CommandParser<LumiqServerApi::Request::PropertyDescRequest>;
using PropertyGetParser = CommandParser<LumiqServerApi::Request::PropertyGetRequest>;
using PropertySetParser = CommandParser<LumiqServerApi::Request::PropertySetRequest>;
using QuitCmdParser = CommandParser<LumiqServerApi::Request::QuitCmdRequest>;
using RescanCmdParser = CommandParser<LumiqServerApi::Request::RescanCmdRequest>;
using SetupUnhandledDirPathCmdParser = CommandParser<LumiqServerApi::Request::SetupUnhandledDirPathRequest>;
using StartCmdParser = CommandParser<LumiqServerApi::Request::StartCmdRequest>;
using StopCmdParser = CommandParser<LumiqServerApi::Request::StopCmdRequest>;
using TakeCmdParser = CommandParser<LumiqServerApi::Request::TakeCmdRequest>;
using VolumeFormatCmdParser = CommandParser<LumiqServerApi::Request::VolumeFormatRequest>;
using VolumeListCmdParser = CommandParser<LumiqServerApi::Request::VolumeListRequest>;

// The 24 parsers of the socket's commands, made once for the process: one of each, every ParserType
// distinct. Made on the thread that assembles the pipeline; the parsers are then shared by all threads.
class GeneratedParsers {
  public:
    // Takes no container to add to: the new list is the return value, and the caller has to keep
    // it, since this class has no data members to hold it. The elements point to const, so only
    // const methods such as ParserType and TryParse can be called through them, which fits their
    // use by several threads at once. As the pointers are shared, a parser lives on while a copy
    // of its pointer exists, even after the vector is gone. A new command needs a ParserType that
    // no other element returns, or a lookup by type would become ambiguous.
    static std::vector<std::shared_ptr<const ICommandParser>> AddGeneratedParsers(
        const Lumiq::Log::LoggerFactory& loggers);
};

}  // namespace Lumiqhost::Command::Parser
