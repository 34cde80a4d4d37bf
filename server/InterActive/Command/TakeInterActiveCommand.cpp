/*
 * Turns a typed shooting line into one request for one camera. The executor picks this command by
 * the first word, TryCreateCommand picks the image type from that same word, and the base class
 * supplies the camera lookup and the fields common to camera requests. The arguments are parsed
 * before the camera is looked up, so a malformed number is reported without touching the state
 * store. A false return means that no request exists and the line ends there.
 */
#include "server/InterActive/Command/TakeInterActiveCommand.hpp"

#include <optional>
#include <utility>

#include "base/text/AsciiCase.hpp"

namespace Lumiqhost::InterActive::Command {

using LumiqServerApi::Abstraction::Enum::ImageTypeType;
using LumiqServerApi::Request::TakeCmdRequest;

TakeInterActiveCommand::TakeInterActiveCommand(
    std::shared_ptr<InterActiveCommandStorage> storage,
    std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
    const Lumiq::Log::LoggerFactory& loggers)
    : InterActiveCameraCommandBase({"take", "movieon", "movieoff", "fastshot"}, "", std::move(storage),
                                   std::move(stateStore), loggers.CreateLogger(kSourceContext)) {
    // The base receives an empty help string because a single usage line cannot describe four
    // names with different arguments; the whole text is set here instead.
    SetHelpText(
        "[take] <cameraIndex> {default = 0} take photo by camera identified by index\n"
        "[movieon] <cameraIndex> {default = 0} start movie recording by camera identified by index\n"
        "[movieoff] <cameraIndex> {default = 0} stop movie recording by camera identified by index\n"
        "[fastshot] <cameraIndex> <expectedPhotosCount> take photo by camera identified by index with fast "
        "shot mode");
}

bool TakeInterActiveCommand::TryCreateCommand(const Words& words,
                                              std::shared_ptr<const TakeCmdRequest>& request) {
    // The executor matches names without regard to case, so the word is lowered before the
    // comparisons below. Otherwise "FastShot" would match the command but fall through to Picture.
    // words must hold at least one word, or at(0) throws.
    const std::string kind = Lumiq::Text::ToLowerAscii(words.at(0));
    std::int32_t index = 0;
    std::optional<std::int32_t> expectedFileCount;
    ImageTypeType imageType = ImageTypeType::Picture;
    if (kind == "fastshot") {
        imageType = ImageTypeType::FastShot;
        std::optional<std::int32_t> parsedIndex;
        if (words.size() >= 3) {
            parsedIndex = InterActiveArguments::TryParseInt32(words[1]);
            expectedFileCount = InterActiveArguments::TryParseInt32(words[2]);
        }
        // Both numbers are mandatory here, with no default camera. "fastshot 2" has two words, so
        // neither value is parsed and the line is refused; "fastshot 2 5" gives index 2 and count
        // 5.
        if (!parsedIndex || !expectedFileCount) {
            Log().Error(
                "Invalid fastshot arguments. Expected: fastshot <cameraIndex> <expectedPhotosCount>. Got: "
                "'{CommandString}'",
                InterActiveArguments::Join(words, " "));
            return false;
        }
        index = *parsedIndex;
    } else {
        imageType = kind == "movieon"    ? ImageTypeType::MovieOn
                    : kind == "movieoff" ? ImageTypeType::MovieOff
                                         : ImageTypeType::Picture;
        // A lone "take" keeps index 0, while "take 3" selects 3. Words after the index are not
        // parsed but still reach CmdReqData.
        if (words.size() > 1) {
            const std::optional<std::int32_t> parsedIndex = InterActiveArguments::TryParseInt32(words[1]);
            if (!parsedIndex) {
                // A typo is no camera index: nothing is taken, least of all by camera 0.
                if (imageType == ImageTypeType::MovieOn) {
                    Log().Warning("Invalid camera index provided for movieon command: {CameraIndex}",
                                  words[1]);
                } else if (imageType == ImageTypeType::MovieOff) {
                    Log().Warning("Invalid camera index for movieoff command: {CommandString}", words);
                } else {
                    Log().Warning("Invalid camera index provided: {CameraIndex}. ", words[1]);
                }
                return false;
            }
            index = *parsedIndex;
        }
    }
    auto camera = TryFindCamera(index);
    if (!camera) {
        return false;
    }
    TakeCmdRequest::Fields fields = NewCameraFields(std::move(camera));
    fields.ImageType = imageType;
    // Stays empty for the picture and movie types; only the fastshot branch fills it.
    fields.ExpectedFileCount = expectedFileCount;
    fields.CmdReqData = InterActiveArguments::Join(words, " ");
    request = std::make_shared<const TakeCmdRequest>(std::move(fields));
    return true;
}

}  // namespace Lumiqhost::InterActive::Command
