#include "photogrammetry/StandInEngine.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "base/text/AsciiCase.hpp"
#include "photogrammetry/FileBrowserOrder.hpp"
#include "photogrammetry/PlaceholderModel.hpp"

namespace Meshfold {

namespace {

namespace fs = std::filesystem;

// Why the staged entry cannot be used as a photo, or an empty text when it can.
std::string ProblemWithPhoto(const fs::path& link) {
    struct stat info {};
    if (::stat(link.c_str(), &info) != 0) {
        return fmt::format("cannot reach the photo: {}", std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return "not a regular file";
    }
    int fd = ::open(link.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return fmt::format("cannot read the photo: {}", std::strerror(errno));
    }
    std::array<unsigned char, 8> head{};
    ssize_t count = ::read(fd, head.data(), head.size());
    ::close(fd);
    static constexpr std::array<unsigned char, 3> kJpeg{0xFF, 0xD8, 0xFF};
    static constexpr std::array<unsigned char, 8> kPng{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (count >= 3 && std::equal(kJpeg.begin(), kJpeg.end(), head.begin())) {
        return "";
    }
    if (count >= 8 && std::equal(kPng.begin(), kPng.end(), head.begin())) {
        return "";
    }
    return "not a JPEG or PNG image";
}

class StandInSession : public PhotogrammetrySession {
  public:
    StandInSession(fs::path input, Configuration configuration, std::chrono::milliseconds stepDelay)
        : input_(std::move(input)), configuration_(configuration), stepDelay_(stepDelay) {}

    ~StandInSession() override {
        cancel();
        if (worker_.joinable()) {
            worker_.join();
        }
    }

    void process(const std::vector<ModelFileRequest>& requests) override {
        if (requests.size() != 1) {
            throw PhotogrammetryError("The stand-in engine takes exactly one model-file request");
        }
        if (!StandInEngine::CanWrite(requests[0].url)) {
            throw PhotogrammetryError(
                fmt::format("The stand-in engine cannot write models of the type \"{}\"",
                            requests[0].url.extension().string()));
        }
        std::lock_guard lock(mutex_);
        if (started_) {
            throw PhotogrammetryError("The session is already processing");
        }
        started_ = true;
        worker_ = std::thread([this, request = requests[0]] { run(request); });
    }

    Next nextOutput(PhotogrammetryOutput& output, std::chrono::steady_clock::time_point deadline) override {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_until(lock, deadline, [this] { return !queue_.empty() || ended_; })) {
            return Next::TimedOut;
        }
        if (queue_.empty()) {
            return Next::Ended;
        }
        output = std::move(queue_.front());
        queue_.pop_front();
        return Next::Output;
    }

    void cancel() override {
        std::lock_guard lock(mutex_);
        cancelled_.store(true);
        cancelRequested_.notify_all();
    }

  private:
    void emit(PhotogrammetryOutput output) {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(output));
        changed_.notify_all();
    }

    void end() {
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }

    // Emits processingCancelled when a cancel has arrived; true then.
    bool stopIfCancelled() {
        if (!cancelled_.load()) {
            return false;
        }
        emit(PhotogrammetryOutput::Simple(OutputKind::ProcessingCancelled));
        return true;
    }

    // Waits one step delay, or less when a cancel arrives.
    void waitStepDelay() {
        if (stepDelay_.count() == 0) {
            return;
        }
        std::unique_lock lock(mutex_);
        cancelRequested_.wait_for(lock, stepDelay_, [this] { return cancelled_.load(); });
    }

    void run(const ModelFileRequest& request) {
        runSteps(request);
        end();
    }

    void runSteps(const ModelFileRequest& request) {
        std::vector<fs::path> staged;
        std::error_code error;
        for (fs::directory_iterator it(input_, error), last; !error && it != last; it.increment(error)) {
            staged.push_back(it->path());
        }
        if (error) {
            emit(PhotogrammetryOutput::RequestErrorOf(
                request,
                fmt::format("Cannot read the input folder {}: {}", input_.string(), error.message())));
            emit(PhotogrammetryOutput::Simple(OutputKind::ProcessingComplete));
            return;
        }
        std::stable_sort(staged.begin(), staged.end(), [](const fs::path& a, const fs::path& b) {
            return FileBrowserCompare(a.filename().string(), b.filename().string()) < 0;
        });
        size_t usable = 0;
        for (size_t id = 0; id < staged.size(); ++id) {
            if (stopIfCancelled()) {
                return;
            }
            std::string problem = ProblemWithPhoto(staged[id]);
            if (problem.empty()) {
                ++usable;
            } else {
                emit(PhotogrammetryOutput::InvalidSampleOf(static_cast<std::int64_t>(id),
                                                           staged[id].filename().string() + ": " + problem));
            }
        }
        emit(PhotogrammetryOutput::Simple(OutputKind::InputComplete));
        emit(PhotogrammetryOutput::RequestProgressInfoOf(
            request,
            ProgressInfo{.processingStage = fmt::format(
                             "stand-in engine, no reconstruction: {} of {} photos usable, "
                             "{}, detail {}; writes a placeholder model",
                             usable, staged.size(), configuration_.Describe(), ToString(request.detail)),
                         .estimatedRemainingSeconds = std::nullopt}));
        for (int step = 1; step <= 10; ++step) {
            waitStepDelay();
            if (stopIfCancelled()) {
                return;
            }
            emit(PhotogrammetryOutput::RequestProgressOf(request, step / 10.0));
        }
        if (stopIfCancelled()) {
            return;
        }
        if (usable == 0) {
            emit(PhotogrammetryOutput::RequestErrorOf(request,
                                                      "No usable photo: the input holds no readable JPEG "
                                                      "or PNG image"));
        } else {
            try {
                PlaceholderAsset().Export(request.url);
                emit(PhotogrammetryOutput::RequestCompleteOf(request));
            } catch (const std::exception& failure) {
                emit(PhotogrammetryOutput::RequestErrorOf(request, failure.what()));
            }
        }
        emit(PhotogrammetryOutput::Simple(OutputKind::ProcessingComplete));
    }

    fs::path input_;
    Configuration configuration_;
    std::chrono::milliseconds stepDelay_;
    std::atomic<bool> cancelled_{false};  // set under mutex_, so that waitStepDelay cannot miss it
    std::mutex mutex_;
    std::condition_variable changed_;
    std::condition_variable cancelRequested_;
    std::deque<PhotogrammetryOutput> queue_;
    bool started_ = false;
    bool ended_ = false;
    std::thread worker_;
};

}  // namespace

StandInEngine::StepDelaySetting StandInEngine::StepDelayFrom(const char* value) {
    if (value == nullptr) {
        return {};
    }
    std::string_view text(value);
    unsigned long milliseconds = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), milliseconds);
    bool whole = !text.empty() && error == std::errc() && end == text.data() + text.size();
    if (whole && milliseconds <= static_cast<unsigned long>(kMaxStepDelay.count())) {
        return StepDelaySetting{.delay = std::chrono::milliseconds(milliseconds), .refusal = ""};
    }
    return StepDelaySetting{
        .delay = kDefaultStepDelay,
        .refusal = fmt::format("Meshfold: {}=\"{}\" is refused: it must be a whole number of milliseconds "
                               "from 0 to {}; the stand-in engine waits the default {} ms per progress step",
                               kStepDelayVariable, text, kMaxStepDelay.count(), kDefaultStepDelay.count())};
}

bool StandInEngine::CanWrite(const fs::path& modelFile) {
    const std::string ext = Lumiq::Text::ToLowerAscii(modelFile.extension().string());
    static constexpr std::array<std::string_view, 7> kFormats{".usdz", ".usda", ".obj", ".ply",
                                                              ".stl",  ".glb",  ".gltf"};
    return std::find(kFormats.begin(), kFormats.end(), ext) != kFormats.end();
}

std::shared_ptr<PhotogrammetrySession> StandInEngine::create(const fs::path& input,
                                                             const Configuration& configuration) {
    std::error_code error;
    if (!fs::is_directory(input, error)) {
        throw PhotogrammetryError(fmt::format("The input {} is not a folder", input.string()));
    }
    return std::make_shared<StandInSession>(input, configuration, stepDelay_);
}

}  // namespace Meshfold
