#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/coord/CancellationToken.hpp"
#include "camera/Canon/State/CameraList.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/testing/DownloadSimRig.hpp"
#include "protocol/abstraction/ICamera.hpp"
#include "protocol/abstraction/IMessage.hpp"
#include "protocol/abstraction/response/ICommandResponse.hpp"
#include "protocol/request/LvPictureRequest.hpp"
#include "protocol/request/SetupUnhandledDirPathRequest.hpp"
#include "protocol/request/TakeCmdRequest.hpp"
#include "server/Infrastructure/Command/DependencyInjection/CommandInfrastructureExtensions.hpp"
#include "testing/ScopedWorkingDirectory.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiqhost::Command {

// The command pipeline as the host assembles it, over the camera layer as the server runs it on the
// simulator: the download rig's main loop, executor, queue, lifecycle, session, rescan, state store,
// event processing and download workers, plus the shutter, movie, live-view, property, input, power-zoom
// and volume operations; every command goes through the one executor. The process works inside a
// folder of its own (`Work()`, with a sibling "elsewhere" reachable as "../elsewhere"), so default
// and relative download folders land there.
//
// Start loads the scenario and starts the workers only; the SDK start, the rescan and the opens are
// commands (`StartRescanOpen`). Run may be called from any number of threads at once; everything else
// on the test thread. The destructor stops the workers, closes the cameras, stops the SDK and checks that
// nothing was left alive and no simulator contract was broken.
class HandlerSimRig {
  public:
    using Response = LumiqServerApi::Abstraction::Response::ICommandResponse;

    HandlerSimRig();
    ~HandlerSimRig();
    HandlerSimRig(const HandlerSimRig&) = delete;
    HandlerSimRig& operator=(const HandlerSimRig&) = delete;

    // Two cameras that shoot at once and are never busy after a shot: 0 of model A (one JPEG a shot,
    // movies finalised after 50 ms, live view without warm-up) and 1 of model B (a 1 MiB ".CR3" and a
    // ".JPG" a shot, no non-AF press); one card each; the fault rules `faults`.
    static std::string Scenario(const std::string& faults = "[]");
    void Start(const std::string& scenarioJson = Scenario());
    // One request through the executor, bounded by the harness's limit.
    std::shared_ptr<const Response> Run(const LumiqServerApi::Abstraction::IMessage& request);
    template <class TResponse>
    std::shared_ptr<const TResponse> RunAs(const LumiqServerApi::Abstraction::IMessage& request) {
        return std::dynamic_pointer_cast<const TResponse>(Run(request));
    }
    // start_cmd and rescan_cmd, then open_cmd of the first `opened` cameras; the test fails on a refusal.
    void StartRescanOpen(std::size_t opened);

    // The wire camera naming camera `id` of the current list.
    std::shared_ptr<const LumiqServerApi::Abstraction::ICamera> Cam(std::uint32_t id) const;
    std::shared_ptr<Canon::State::CameraListItem> Camera(std::size_t index) const;
    std::shared_ptr<Canon::State::CameraList> List() const;

    const std::filesystem::path& Work() const { return work_; }
    // The simulator's calls since Start, entry-point names in call order.
    std::vector<std::string> Calls() const;
    std::size_t CallCount(std::string_view fn) const;
    // How many log lines rendered exactly as `message`.
    std::size_t Logged(std::string_view message) const;
    // Runs one simulator control action; the test fails when it is refused.
    void Control(const std::string& actionJson);
    // Waits (bounded) until `folder` holds exactly the files `names` (sorted), every one whole.
    static bool WaitForFiles(const std::filesystem::path& folder, const std::vector<std::string>& names);
    // The names of the regular files in `folder` (none when it does not exist), sorted.
    static std::vector<std::string> FilesIn(const std::filesystem::path& folder);

  private:
    // Declared first: the folders outlive the camera layer that writes into them.
    Lumiq::Testing::TempDirectory root_;
    std::filesystem::path work_;
    Lumiq::Testing::ScopedWorkingDirectory workingDirectory_;

  public:
    Lumiqhost::Canon::Testing::DownloadSimRig sim;
    Infrastructure::Command::DependencyInjection::CommandInfrastructure pipeline;
};

// The requests the tests send most, from client `client` with `seq` as ClientSeqId.
inline LumiqServerApi::Request::TakeCmdRequest Take(
    std::shared_ptr<const LumiqServerApi::Abstraction::ICamera> camera, std::optional<std::string> path,
    std::optional<std::string> file,
    std::optional<LumiqServerApi::Abstraction::Enum::ImageTypeType> type =
        LumiqServerApi::Abstraction::Enum::ImageTypeType::Picture,
    std::optional<std::int32_t> expected = 1, std::int32_t seq = 7, std::string client = "c") {
    return LumiqServerApi::Request::TakeCmdRequest({std::move(camera), std::move(path), std::move(file), type,
                                                    expected, std::move(client), seq, std::nullopt});
}
inline LumiqServerApi::Request::LvPictureRequest LvPicture(
    std::shared_ptr<const LumiqServerApi::Abstraction::ICamera> camera, std::optional<std::string> path,
    std::optional<std::string> file, std::int32_t seq = 7) {
    return LumiqServerApi::Request::LvPictureRequest(
        {"c", seq, std::nullopt, std::move(camera), std::move(path), std::move(file)});
}
inline LumiqServerApi::Request::SetupUnhandledDirPathRequest UnhandledDir(
    std::shared_ptr<const LumiqServerApi::Abstraction::ICamera> camera, std::optional<std::string> dirPath,
    std::int32_t seq = 7, std::string client = "c") {
    return LumiqServerApi::Request::SetupUnhandledDirPathRequest(
        {std::move(client), seq, std::nullopt, std::move(camera), std::move(dirPath)});
}

}  // namespace Lumiqhost::Command
