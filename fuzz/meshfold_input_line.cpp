// Feeds arbitrary bytes to Meshfold's input-line decoding, as the command loop does it (invalid
// UTF-8 repaired first). A line that decodes must print (printJson) and decode again to an equal
// request; a line that does not must get, from the command loop, exactly one "parse-input" reply
// that carries the decoder's description.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/JsonReader.hpp"
#include "base/text/Utf8.hpp"
#include "photogrammetry/CommandLoop.hpp"
#include "photogrammetry/InputJson.hpp"
#include "photogrammetry/JsonHelpers.hpp"
#include "photogrammetry/LineWriter.hpp"
#include "photogrammetry/OutputJson.hpp"
#include "photogrammetry/PhotogrammetryManager.hpp"

namespace {

using Meshfold::InputJson;

class KeptLines : public Meshfold::LineWriter {
  public:
    void writeLine(std::string_view text) override { lines.emplace_back(text); }

    std::vector<std::string> lines;
};

// The command loop answers undecodable lines without the engine; a start would be refused.
class NoEngine : public Meshfold::PhotogrammetryEngine {
  public:
    bool isSupported() const override { return false; }

    std::shared_ptr<Meshfold::PhotogrammetrySession> create(const std::filesystem::path&,
                                                            const Meshfold::Configuration&) override {
        throw std::logic_error("the fuzz target never starts a reconstruction");
    }
};

void CheckRoundTrip(const InputJson& request) {
    KeptLines printed;
    Meshfold::printJson(printed, request);
    if (printed.lines.size() != 1 || !(InputJson::Decode(printed.lines[0]) == request)) {
        std::abort();
    }
}

void CheckParseInputReply(std::string_view bytes, const std::string& description) {
    static NoEngine engine;
    static KeptLines out;
    static Meshfold::PhotogrammetryManager manager(engine, out, Meshfold::PhotogrammetryManager::Options{});
    static Meshfold::CommandLoop loop(manager, out);
    out.lines.clear();
    if (!loop.handleLine(bytes) || out.lines.size() != 1) {
        std::abort();
    }
    Meshfold::ErrorJson reply = Meshfold::ErrorJson::Read(Lumiq::Json::ParseJson(out.lines[0]));
    if (reply.code != "error" || reply.errorCode != "parse-input" ||
        reply.errorMessage != "Failed to parse input with error: " + description) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<InputJson> request;
    std::string description;
    try {
        request = InputJson::Decode(Lumiq::Text::RepairUtf8(bytes));
    } catch (const Lumiq::Json::JsonReadException& error) {
        description = Meshfold::DescribeReadFailure(error);
    }
    if (request) {
        CheckRoundTrip(*request);
    } else {
        CheckParseInputReply(bytes, description);
    }
    return 0;
}
