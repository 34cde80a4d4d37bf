// Console and socket callers sharing the one executor over the camera layer on the simulator, while the
// cameras' files download: run under the tsan preset, this is the handlers' race check.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/coord/Sleep.hpp"
#include "protocol/request/InfoCmdRequest.hpp"
#include "protocol/request/OpenCmdRequest.hpp"
#include "protocol/request/RescanCmdRequest.hpp"
#include "protocol/response/InfoCmdResponse.hpp"
#include "server/tests/sim/HandlerSimRig.hpp"
#include "testing/Gate.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::Command {
namespace {

using LumiqServerApi::Abstraction::IMessage;
using LumiqServerApi::Abstraction::Enum::CmdResultType;
using LumiqServerApi::Abstraction::Enum::ImageTypeType;
using namespace LumiqServerApi::Request;

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

constexpr int kRounds = 6;

// One caller: its client id, the ClientSeqId it numbers its requests with, and what came back.
class Caller {
  public:
    Caller(HandlerSimRig& rig, std::string clientId) : rig_(rig), clientId_(std::move(clientId)) {}

    // Runs the request made for the next ClientSeqId; false when it was not answered with that id.
    bool Run(const std::function<std::shared_ptr<const IMessage>(const std::string&, int)>& make,
             CmdResultType* result = nullptr) {
        const int seq = ++seq_;
        const auto response = rig_.Run(*make(clientId_, seq));
        const bool answered =
            response != nullptr && response->ClientSeqId() == seq && response->ClientId() == clientId_;
        if (!answered) {
            ++unanswered_;
        } else if (result != nullptr) {
            *result = response->CmdResult();
        }
        return answered;
    }
    int Unanswered() const { return unanswered_; }
    int Sent() const { return seq_; }

  private:
    HandlerSimRig& rig_;
    const std::string clientId_;
    int seq_ = 0;
    int unanswered_ = 0;
};

// Runs `round` (numbered from 0) at least kRounds times and on until `rescansDone`, then once more, so
// that the callers overlap every rescan and the last round finds the cameras open. The pause between
// rounds only paces the shots; nothing waits on it.
void Repeat(HandlerSimRig& rig, const std::atomic<bool>& rescansDone, const std::function<void(int)>& round) {
    for (int n = 0, last = 0; last == 0; ++n) {
        last = rescansDone.load() && n >= kRounds ? 1 : 0;
        round(n);
        Lumiq::Coord::Sleep(std::chrono::milliseconds(10), rig.sim.harness.Bound());
    }
}

TEST(ConcurrentCommandsSimTest, ConsoleAndSocketCallersRunTakesInfoFoldersAndRescansAtOnce) {
    HandlerSimRig rig;
    rig.Start();
    rig.StartRescanOpen(2);
    const auto unhandled = rig.Work().parent_path() / "elsewhere";
    Lumiq::Testing::Gate go;
    const std::int32_t opened = rig.sim.harness.simulator.LiveObjectCount();
    std::atomic<int> acceptedTakes{0};
    std::atomic<int> landedTakes{0};
    std::atomic<bool> rescansDone{false};

    Caller socket(rig, "c1");
    Caller console(rig, "InterActive_1700000000000");
    Caller operatorConsole(rig, "InterActive_1700000000001");
    std::vector<std::thread> threads;
    // The socket client names the next picture of each camera (a fast-shot take, one file of camera 0,
    // the RAW and JPEG pair of camera 1) and the camera's own shutter makes it, so downloads run while
    // the other callers work; each round waits for its files, or gives them up when a rescan closed the
    // camera under them. (A shutter press of a take can meet a rescan's session close between its press
    // and release, which the simulator counts as a broken contract; the pressing takes are proven one at
    // a time in TakeCmdSimTests.)
    threads.emplace_back([&] {
        go.Wait();
        Repeat(rig, rescansDone, [&](int round) {
            for (std::uint32_t camera = 0; camera < 2; ++camera) {
                const fs::path folder =
                    rig.Work() / "socket" / std::to_string(round) / std::to_string(camera);
                const auto list = rig.List();
                CmdResultType result = CmdResultType::Error;
                socket.Run(
                    [&](const std::string& client, int seq) {
                        return std::make_shared<TakeCmdRequest>(Take(rig.Cam(camera), folder.string(), "s",
                                                                     ImageTypeType::FastShot,
                                                                     camera == 0 ? 1 : 2, seq, client));
                    },
                    &result);
                if (result != CmdResultType::Ok) {
                    continue;
                }
                ++acceptedTakes;
                rig.Control(R"({"action": "shoot", "camera": )" + std::to_string(camera) +
                            R"(, "count": 1})");
                const Strings expected = camera == 0 ? Strings{"s_0.JPG"} : Strings{"s_0.CR3", "s_1.JPG"};
                // A rescan invalidates the list (and closes its cameras): the shot may then never land.
                bool landed = false;
                EXPECT_TRUE(Lumiq::Testing::WaitUntil(
                    [&] {
                        landed = HandlerSimRig::FilesIn(folder) == expected;
                        return landed || list == nullptr || list->Invalidated();
                    },
                    Lumiqhost::Canon::Testing::CameraSimHarness::kBound))
                    << testing::PrintToString(HandlerSimRig::FilesIn(folder));
                landedTakes += landed ? 1 : 0;
            }
        });
    });
    // The console reads the list and points both cameras' unhandled files at another folder.
    threads.emplace_back([&] {
        go.Wait();
        Repeat(rig, rescansDone, [&](int) {
            console.Run([](const std::string& client, int seq) {
                return std::make_shared<InfoCmdRequest>(InfoCmdRequest::Fields{client, seq, std::nullopt});
            });
            for (std::uint32_t camera = 0; camera < 2; ++camera) {
                console.Run([&](const std::string& client, int seq) {
                    return std::make_shared<SetupUnhandledDirPathRequest>(
                        UnhandledDir(rig.Cam(camera), unhandled.string(), seq, client));
                });
            }
        });
    });
    // A second console rescans twice and opens what it finds.
    threads.emplace_back([&] {
        go.Wait();
        for (int round = 0; round < 2; ++round) {
            operatorConsole.Run([](const std::string& client, int seq) {
                return std::make_shared<RescanCmdRequest>(
                    RescanCmdRequest::Fields{client, seq, std::nullopt});
            });
            for (std::uint32_t camera = 0; camera < 2; ++camera) {
                operatorConsole.Run([&](const std::string& client, int seq) {
                    return std::make_shared<OpenCmdRequest>(
                        OpenCmdRequest::Fields{client, seq, std::nullopt, rig.Cam(camera)});
                });
            }
        }
        rescansDone = true;
    });
    go.Open();
    for (auto& thread : threads) {
        thread.join();
    }

    EXPECT_EQ(socket.Unanswered(), 0);
    EXPECT_EQ(console.Unanswered(), 0);
    EXPECT_EQ(operatorConsole.Unanswered(), 0);
    EXPECT_GE(socket.Sent(), 2 * kRounds);
    EXPECT_GT(acceptedTakes.load(), 0);
    // The store ends with the last rescan's list, whose cameras answer commands again.
    const auto info =
        rig.RunAs<LumiqServerApi::Response::InfoCmdResponse>(InfoCmdRequest({"c", 99, std::nullopt}));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->CmdResult(), CmdResultType::Ok);
    ASSERT_TRUE(info->CameraInfo());
    EXPECT_EQ(info->CameraInfo()->size(), 2u);
    EXPECT_GT(landedTakes.load(), 0);
    // Every directory item given out has been downloaded (or refused) and given back: only the list and
    // its cameras are left, as after the first opens.
    EXPECT_TRUE(
        Lumiq::Testing::WaitUntil([&] { return rig.sim.harness.simulator.LiveObjectCount() == opened; },
                                  Lumiqhost::Canon::Testing::CameraSimHarness::kBound))
        << rig.sim.harness.simulator.LiveObjectCount() << " live, " << opened << " after the opens";
    // The rig's stop then checks that no SDK object is left and no simulator contract was broken.
}

}  // namespace
}  // namespace Lumiqhost::Command
