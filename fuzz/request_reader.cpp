// Feeds arbitrary bytes to the socket's request reading path: parse, "Type" and
// "Cmd" checks, then the typed read for the command found ("set" by its "Key").
// A request that reads must write and read back to the same bytes; input that does
// not read must still give a writable 9961 answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/json/JsonReader.hpp"
#include "protocol/json/CommandRequestReader.hpp"
#include "protocol/json/LumiqJsonContext.hpp"
#include "protocol/response/ErrorMessageResponse.hpp"

using LumiqServerApi::Json::CommandRequestReader;
using LumiqServerApi::Json::LumiqJsonContext;
using LumiqServerApi::Response::ErrorMessageResponse;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const LumiqJsonContext& codec = LumiqJsonContext::Default();
    try {
        auto request = CommandRequestReader::ReadFrame(text);
        if (!request) {
            std::abort();
        }
        std::string written = codec.WriteMessage(*request);
        auto again = CommandRequestReader::ReadFrame(written);
        if (!again || codec.WriteMessage(*again) != written) {
            std::abort();
        }
    } catch (const Lumiq::Json::JsonReadException&) {
        std::string answer = codec.WriteMessage(ErrorMessageResponse::UnknownCommand(text));
        if (answer.empty()) {
            std::abort();
        }
    }
    return 0;
}
