// Feeds arbitrary bytes, as the stored discovered-properties file, to FileDiscoveredPropertiesStore::Load
// (the store reads only its path: each input is written to one file in a folder made once per run).
// The load must give the documented outcome: a file of the current version, left in place, with nothing
// logged; or nothing, with the file deleted and one Information (another version, null) or Warning
// (unreadable, malformed) line. A file that loads, saved by the store (no Warning) and loaded again,
// must be the same file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "base/coord/CancellationToken.hpp"
#include "base/log/CapturingSink.hpp"
#include "base/log/LogPipeline.hpp"
#include "base/log/LoggerFactory.hpp"
#include "diagnostics/engine/Features/Identity/FileDiscoveredPropertiesStore.hpp"
#include "fuzz/ScratchFolder.hpp"

namespace {

using Lumiq::Log::LogEvent;
using Lumiq::Log::LogLevel;
using Lumiqhost::Diagnostics::Features::Identity::FileDiscoveredPropertiesStore;

struct Rig {
    Lumiq::Fuzz::ScratchFolder folder{"fuzz_discovered_properties"};
    std::shared_ptr<Lumiq::Log::CapturingSink> log = std::make_shared<Lumiq::Log::CapturingSink>();
    Lumiq::Log::LoggerFactory loggerFactory{Lumiq::Log::LogPipeline::Create({.sinks = {log}})};
    FileDiscoveredPropertiesStore store{folder.Path() / FileDiscoveredPropertiesStore::kFileName,
                                        loggerFactory};
};

bool IsRefusalLine(const std::vector<LogEvent>& events) {
    return events.size() == 1 &&
           (events[0].Level() == LogLevel::Information || events[0].Level() == LogLevel::Warning);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig rig;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    rig.log->Clear();
    rig.folder.Write(FileDiscoveredPropertiesStore::kFileName, bytes);

    auto loaded = rig.store.Load();
    const bool kept = std::filesystem::exists(rig.store.Path());
    if (!loaded) {
        if (kept || !IsRefusalLine(rig.log->Events())) {
            std::abort();
        }
        return 0;
    }
    if (loaded->Version() != FileDiscoveredPropertiesStore::kCurrentVersion || !kept ||
        rig.log->Count() != 0) {
        std::abort();
    }

    rig.store.SaveAsync(*loaded, Lumiq::Coord::CancellationToken::None());
    auto again = rig.store.Load();
    if (rig.log->Count() != 0 || !again || !(*again == *loaded)) {
        std::abort();
    }
    return 0;
}
