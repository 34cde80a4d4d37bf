// One take from the client's request to the picture under its target name, through the built Lumiqhost
// (socket, pipeline, take handler, shutter operation, main-loop event pump, event processing, download
// road), against a baseline that drives the same simulated shot straight through the binding on one
// thread: press and release, EdsGetEvent every millisecond until the camera offers the file, then one
// EdsDownload into a ".part" file renamed to the target. Both wait for the target name to appear through
// one inotify watch and subtract the camera's configured capture delay (busy_after_shot_ms is 0). Takes
// alternate between the two after a warm-up. Prints p50 and p90 of both, the p50 ratio and the absolute
// p50 overhead (target: at most 20 ms).
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "edsdk/EDSDK.h"
#include "sdk/EDSDKLib/EDSDK.hpp"
#include "sdk/EDSDKLib/EdsdkBinding.hpp"
#include "sdk/EDSDKLib/NativeLibrary.hpp"
#include "testing/FrameClient.hpp"
#include "testing/LoopbackPort.hpp"
#include "testing/ProcessRunner.hpp"

namespace {

using EDSDKLib::EDSDK;
using EDSDKLib::EdsRef;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Goes into the scenario and is subtracted from both results, so the simulated delay and the
// correction cannot drift apart.
constexpr int kCaptureMs = 100;
constexpr int kWarmUpTakes = 3;
constexpr int kTakes = 30;
constexpr double kTargetOverheadMs = 20.0;
// Bounds both the wait for a name in ArrivalWatch and the baseline's event pumping in Shoot.
constexpr auto kFileBound = std::chrono::seconds(10);
constexpr auto kReplyBound = std::chrono::milliseconds(15000);
const fs::path kBuildDirectory = LUMIQHOST_BUILD_DIR;

// Used twice: passed to the simulator in this process and written to a file for the server's
// process, so both sides shoot with the same camera. The ".JPG" given here is the extension main
// expects on the server's files.
const std::string kScenario = R"({"version": 1, "models": {"A": {"description": "SIM Camera A",
  "shutter": {"capture_ms": )" +
                              std::to_string(kCaptureMs) + R"(, "busy_after_shot_ms": 0},
  "outputs": {"jpeg": {"ext": ".JPG", "width": 1600, "height": 1067, "pad_to": 0}}}},
  "cameras": [{"model": "A", "port": "sim-usb:001:004", "body_id": "SIM000000001",
               "cards": [{"label": "SD1"}]}]})";

// Zero is success; any other code becomes an exception that carries the failed call's name and the
// code in decimal.
void Check(std::uint32_t error, const char* what) {
    if (error != 0) {
        throw std::runtime_error(std::string(what) + " failed: " + std::to_string(error));
    }
}

// When each name appeared in the watched folders (moved or written there), as seen by one reader thread.
class ArrivalWatch {
  public:
    explicit ArrivalWatch(const std::vector<fs::path>& folders)
        : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        // The pipe exists only to wake the reader thread for shutdown.
        if (fd_ < 0 || ::pipe(stop_) != 0) {
            throw std::runtime_error("inotify");
        }
        for (const fs::path& folder : folders) {
            // IN_MOVED_TO catches a file renamed into place, IN_CLOSE_WRITE one written directly
            // under its final name. A ".part" file closed here is recorded under its own name and
            // so does not satisfy a wait for the target.
            if (::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
                throw std::runtime_error("inotify_add_watch " + folder.string());
            }
        }
        reader_ = std::thread([this] { Read(); });
    }
    ~ArrivalWatch() {
        // The reader polls without a timeout, so this byte is what makes it return. The
        // descriptors are closed only after the join, when nobody polls them any more.
        [[maybe_unused]] ssize_t ignored = ::write(stop_[1], "x", 1);
        reader_.join();
        ::close(fd_);
        ::close(stop_[0]);
        ::close(stop_[1]);
    }

    // Returns the time the reader recorded, not the time this call woke up, so calling it late
    // does not lengthen a measurement. The predicate also finds a file that arrived before the
    // call. Entries are never removed and carry no folder, so each take needs a name unique across
    // both folders. Gives nullopt once kFileBound has passed.
    std::optional<Clock::time_point> WaitFor(const std::string& name) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, kFileBound, [&] { return arrivals_.count(name) != 0; })) {
            return std::nullopt;
        }
        return arrivals_[name];
    }

  private:
    void Read() {
        // The kernel writes inotify_event records straight into this buffer, so it must be aligned
        // for them.
        alignas(inotify_event) char buffer[4096];
        while (true) {
            pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            ::poll(fds, 2, -1);
            // Checked before the inotify descriptor, so a stop request wins over events still
            // waiting.
            if (fds[1].revents != 0) {
                return;
            }
            const ssize_t count = ::read(fd_, buffer, sizeof buffer);
            // One time for the whole read, taken before parsing, so waiting for the mutex does not
            // delay it. If the read fails, count is negative and the loop below does nothing.
            const Clock::time_point now = Clock::now();
            for (ssize_t at = 0; at < count;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Events about the watched folder itself have no name and a len of 0.
                if (event->len > 0) {
                    std::lock_guard lock(mutex_);
                    // emplace leaves an existing entry alone, so later events for the same name do
                    // not move its time.
                    arrivals_.emplace(event->name, now);
                }
                // len includes the padding after the name. "shot_0.JPG" needs 11 bytes with its
                // terminator and is padded to 16, so with the 16-byte header the next record
                // starts 32 bytes on.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
            changed_.notify_all();
        }
    }

    int fd_;
    int stop_[2] = {-1, -1};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, Clock::time_point> arrivals_;  // guarded by mutex_; the first arrival counts
    std::thread reader_;
};

// The baseline's camera: the SDK in this process over its own simulated world, a session with downloads
// to the host, and the file a shot offers, caught by the object-event handler inside EdsGetEvent.
class BareCamera {
  public:
    BareCamera() {
        Check(EDSDK::EdsInitializeSDK(), "EdsInitializeSDK");
        Check(EDSDK::EdsGetCameraList(list_), "EdsGetCameraList");
        Check(EDSDK::EdsGetChildAtIndex(list_, 0, camera_), "EdsGetChildAtIndex");
        // Registers this as the callback context, so the object must not move while the handler is
        // set.
        Check(EDSDK::EdsSetObjectEventHandler(camera_, kEdsObjectEvent_All, &BareCamera::OnObject, this),
              "EdsSetObjectEventHandler");
        Check(EDSDK::EdsOpenSession(camera_), "EdsOpenSession");
        // With the host as destination, a shot is announced by a transfer request, the event
        // OnObject waits for. The capacity set below tells the camera that the host has room for
        // the pictures.
        Check(EDSDK::EdsSetPropertyData(camera_, kEdsPropID_SaveTo, 0, 4, std::uint32_t{kEdsSaveTo_Host}),
              "EdsSetPropertyData(SaveTo)");
        EDSDKLib::EdsCapacity capacity{};
        capacity.numberOfFreeClusters = 0x7FFFFFFF;
        capacity.bytesPerSector = 0x1000;
        capacity.reset = 1;
        Check(EDSDK::EdsSetCapacity(camera_, capacity), "EdsSetCapacity");
    }
    // Undoes the constructor in reverse: the session is closed while the camera reference is still
    // held, and the SDK is terminated last.
    ~BareCamera() {
        EDSDK::EdsCloseSession(camera_);
        EDSDK::EdsRelease(camera_);
        EDSDK::EdsRelease(list_);
        EDSDK::EdsTerminateSDK();
    }

    // Press, release, pump every millisecond until the file is offered, download it to `target`.
    void Shoot(const fs::path& target) {
        Check(EDSDK::EdsSendCommand(camera_, kEdsCameraCommand_PressShutterButton,
                                    CameraCommand_ShutterButton_Completely_NonAF),
              "EdsSendCommand(press)");
        Check(EDSDK::EdsSendCommand(camera_, kEdsCameraCommand_PressShutterButton,
                                    CameraCommand_ShutterButton_OFF),
              "EdsSendCommand(release)");
        const Clock::time_point deadline = Clock::now() + kFileBound;
        // offered_ needs no lock, because OnObject sets it inside EdsGetEvent on this same thread.
        while (offered_ == nullptr) {
            EDSDK::EdsGetEvent();
            // Leaves as soon as the file is offered; going on to the sleep would add up to a
            // millisecond or more to the baseline.
            if (offered_ != nullptr) {
                break;
            }
            if (Clock::now() > deadline) {
                throw std::runtime_error("the baseline's shot offered no file");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const EdsRef item = offered_;
        // Frees the slot for the next shot. The reference now belongs to this function, which
        // releases it after the download.
        offered_ = nullptr;
        EDSDKLib::EdsDirectoryItemInfo info;
        Check(EDSDK::EdsGetDirectoryItemInfo(item, info), "EdsGetDirectoryItemInfo");
        // The part file lies in the target's folder, so the rename stays within one file system
        // and the target name appears in a single step, with its content already written.
        const fs::path part = target.string() + ".part";
        EdsRef stream = nullptr;
        Check(EDSDK::EdsCreateFileStream(part.string(), kEdsFileCreateDisposition_CreateAlways,
                                         kEdsAccess_ReadWrite, stream),
              "EdsCreateFileStream");
        Check(EDSDK::EdsDownload(item, info.Size, stream), "EdsDownload");
        Check(EDSDK::EdsDownloadComplete(item), "EdsDownloadComplete");
        // Released before the rename, so the SDK has let go of the file when the target name
        // appears.
        EDSDK::EdsRelease(stream);
        EDSDK::EdsRelease(item);
        fs::rename(part, target);
    }

  private:
    // Static because the SDK takes a plain function pointer; the object comes back through
    // context. The handler owns each reference it receives: it keeps the first transfer request
    // while the slot is empty and releases every other non-null object.
    static std::uint32_t OnObject(std::uint32_t event, EdsRef object, void* context) noexcept {
        auto* self = static_cast<BareCamera*>(context);
        if (event == kEdsObjectEvent_DirItemRequestTransfer && self->offered_ == nullptr) {
            self->offered_ = object;  // called inside EdsGetEvent, on the pumping thread
        } else if (object != nullptr) {
            EDSDK::EdsRelease(object);
        }
        return 0;
    }

    EdsRef list_ = nullptr;
    EdsRef camera_ = nullptr;
    EdsRef offered_ = nullptr;
};

// Strict request and reply on one connection: each Send takes the next frame as its answer.
// ClientSeqId counts up from 1. members is raw JSON put in before the closing brace, so it must
// start with a comma and be escaped already; an empty one adds nothing.
class Session {
  public:
    explicit Session(std::uint16_t port) : client_(port, std::chrono::seconds(20)) {}
    std::string Send(const std::string& cmd, const std::string& members = "") {
        client_.SendFrame(R"({"Type":"CommandRequest","ClientId":"bench","ClientSeqId":)" +
                          std::to_string(++seq_) + R"(,"Cmd":")" + cmd + R"(","CmdReqData":"")" + members +
                          "}");
        return client_.ReadFrameText(kReplyBound);
    }

  private:
    Lumiq::Testing::FrameClient client_;
    int seq_ = 0;
};

// A plain text search that relies on the reply having no space after the colon. The whole reply
// goes into the exception.
void RequireOk(const std::string& reply, const char* what) {
    if (reply.find(R"("CmdResult":"Ok")") == std::string::npos) {
        throw std::runtime_error(std::string(what) + ": " + reply);
    }
}

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Needs at least one value. Rounds to the nearest index: with 30 takes, 0.5 gives 14.5, rounded to
// 15, and 0.9 gives 26.1, rounded to 26.
double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(std::lround(fraction * static_cast<double>(values.size() - 1)))];
}

}  // namespace

int main() {
    // The process id keeps the folders of simultaneous runs apart.
    const fs::path work = fs::temp_directory_path() / ("lumiq-bench-take-" + std::to_string(::getpid()));
    const fs::path oursFolder = work / "ours";
    const fs::path baseFolder = work / "baseline";
    fs::create_directories(oursFolder);
    fs::create_directories(baseFolder);
    // The temporary stream is closed at the end of this statement, so the scenario is on disk
    // before the server is started.
    std::ofstream(work / "scenario.json") << kScenario;
    int status = 0;
    try {
        // Opens the library at the path the binding itself uses, so the scenario is set in the
        // same library the EDSDK calls reach. This has to come before BareCamera, whose
        // constructor already asks for the camera list.
        void* sim = EDSDKLib::NativeLibrary::Open(EDSDKLib::EdsdkBinding::Process().LibraryPath());
        auto loadScenario = reinterpret_cast<std::uint32_t (*)(const char*)>(
            EDSDKLib::NativeLibrary::TrySymbol(sim, "EdsSimLoadScenario"));
        if (loadScenario == nullptr || loadScenario(kScenario.c_str()) != 0) {
            throw std::runtime_error("the camera simulator could not be loaded from the bundle path");
        }
        BareCamera bare;

        const std::uint16_t port = Lumiq::Testing::FreeLoopbackPort();
        Lumiq::Testing::ProcessRunner::Options options;
        options.Executable = kBuildDirectory / "bin" / "Lumiqhost";
        options.Arguments = {"--Port", std::to_string(port), "--LogLevel", "Warning"};
        options.Environment = {{"EDSDK_SIM_SCENARIO", (work / "scenario.json").string()}};
        options.WorkingDirectory = work;
        Lumiq::Testing::ProcessRunner server(std::move(options));
        Session session(port);
        RequireOk(session.Send("start_cmd"), "start_cmd");
        const std::string rescan = session.Send("rescan_cmd");
        RequireOk(rescan, "rescan_cmd");
        std::smatch serviceId;
        // serviceId points into rescan, so that string must outlive it. A reply with "ServiceId":3
        // leads to ,"Camera":{"CameraId":0,"ServiceId":3}, which is added to the open and take
        // commands.
        if (!std::regex_search(rescan, serviceId, std::regex(R"("ServiceId":(\d+))"))) {
            throw std::runtime_error("rescan_cmd named no camera: " + rescan);
        }
        const std::string camera = R"(,"Camera":{"CameraId":0,"ServiceId":)" + serviceId[1].str() + "}";
        RequireOk(session.Send("open_cmd", camera), "open_cmd");

        // The watch must stand before the first take, as inotify does not report files that
        // arrived earlier.
        ArrivalWatch watch({oursFolder, baseFolder});
        std::vector<double> ours;
        std::vector<double> baseline;
        for (int take = 0; take < kWarmUpTakes + kTakes; ++take) {
            const std::string file = "shot_" + std::to_string(take);
            const Clock::time_point start = Clock::now();
            // The file name is sent without an extension, yet the wait below is for ".JPG", which
            // the server has to add. Reading the reply first does not distort the result, since
            // the arrival is stamped by the watch's own thread.
            RequireOk(session.Send("take_cmd", camera + R"(,"Path":")" + oursFolder.string() +
                                                   R"(","File":")" + file + R"(","ImageType":"Picture")"),
                      "take_cmd");
            const auto oursArrived = watch.WaitFor(file + ".JPG");
            if (!oursArrived) {
                throw std::runtime_error("the server's take landed no " + file + ".JPG");
            }
            // A file that arrives 112 ms after the start counts as 12 ms.
            const double oursMs = Milliseconds(*oursArrived - start) - kCaptureMs;

            const std::string bareFile = "base_" + std::to_string(take) + ".JPG";
            // The baseline's shot starts only after the server's file has landed, so the two takes
            // are measured one after the other.
            const Clock::time_point bareStart = Clock::now();
            bare.Shoot(baseFolder / bareFile);
            const auto bareArrived = watch.WaitFor(bareFile);
            if (!bareArrived) {
                throw std::runtime_error("the baseline's shot landed no " + bareFile);
            }
            const double bareMs = Milliseconds(*bareArrived - bareStart) - kCaptureMs;
            if (take >= kWarmUpTakes) {
                ours.push_back(oursMs);
                baseline.push_back(bareMs);
            }
        }
        session.Send("quit_cmd");
        server.WaitForExit(std::chrono::seconds(40));

        const double oursP50 = Percentile(ours, 0.5);
        const double baseP50 = Percentile(baseline, 0.5);
        // The verdict rests on this difference alone; the ratio is printed for information.
        const double overhead = oursP50 - baseP50;
        std::printf("take to file, minus the %d ms capture delay, over %d alternating takes:\n", kCaptureMs,
                    kTakes);
        std::printf("  Lumiqhost: p50 %.1f ms, p90 %.1f ms\n", oursP50, Percentile(ours, 0.9));
        std::printf("  baseline:  p50 %.1f ms, p90 %.1f ms\n", baseP50, Percentile(baseline, 0.9));
        std::printf(
            "  p50 ratio Lumiqhost/baseline: %.2f; p50 overhead: %.1f ms (target: at most %.0f ms) %s\n",
            oursP50 / baseP50, overhead, kTargetOverheadMs,
            overhead <= kTargetOverheadMs ? "OK" : "OVER TARGET");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_take: %s\n", error.what());
        status = 1;
    }
    // By now the objects of the try block are destroyed, on the error path too. The error_code
    // overload keeps a failed cleanup from throwing or changing the exit status.
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return status;
}
