#include "photogrammetry/tests/support/ScriptedEngine.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "photogrammetry/PlaceholderModel.hpp"

namespace Meshfold {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kLongestWait{10};

}  // namespace

void ScriptGate::Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
}

bool ScriptGate::WaitUntilReached(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return reached_; });
}

bool ScriptGate::ReachAndWait(Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    reached_ = true;
    changed_.notify_all();
    Clock::time_point cap = Clock::now() + kLongestWait;
    bool released = changed_.wait_until(lock, std::min(deadline, cap), [this] { return released_; });
    return released || Clock::now() < deadline;
}

ScriptStep ScriptStep::Emit(PhotogrammetryOutput output) {
    ScriptStep step;
    step.output = std::move(output);
    return step;
}

ScriptStep ScriptStep::Emit(OutputKind kind) {
    return Emit(PhotogrammetryOutput::Simple(kind));
}

ScriptStep ScriptStep::FailStream(std::string failure) {
    ScriptStep step;
    step.kind = Kind::FailStream;
    step.failure = std::move(failure);
    return step;
}

ScriptStep ScriptStep::Gate(std::shared_ptr<ScriptGate> gate) {
    ScriptStep step;
    step.kind = Kind::Gate;
    step.gate = std::move(gate);
    return step;
}

ScriptStep ScriptStep::UntilCancelled() {
    ScriptStep step;
    step.kind = Kind::UntilCancelled;
    return step;
}

ScriptStep ScriptStep::Hang() {
    ScriptStep step;
    step.kind = Kind::Hang;
    return step;
}

ScriptStep ScriptStep::WriteModel() {
    ScriptStep step;
    step.kind = Kind::WriteModel;
    return step;
}

ScriptedSession::ScriptedSession(std::vector<ScriptStep> script, std::optional<std::string> processFailure)
    : script_(std::move(script)), processFailure_(std::move(processFailure)) {}

void ScriptedSession::process(const std::vector<ModelFileRequest>& requests) {
    std::lock_guard lock(mutex_);
    if (processFailure_) {
        throw PhotogrammetryError(*processFailure_);
    }
    requests_ = requests;
    processed_ = true;
}

void ScriptedSession::cancel() {
    std::lock_guard lock(mutex_);
    cancels_.fetch_add(1);
    cancelled_.notify_all();
}

std::vector<ModelFileRequest> ScriptedSession::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool ScriptedSession::Ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

PhotogrammetrySession::Next ScriptedSession::nextOutput(PhotogrammetryOutput& output,
                                                        Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    while (!ended_ && processed_ && next_ < script_.size()) {
        ScriptStep& step = script_[next_];
        Clock::time_point cap = std::min(deadline, Clock::now() + kLongestWait);
        switch (step.kind) {
            case ScriptStep::Kind::Emit:
                output = step.output;
                ++next_;
                return Next::Output;
            case ScriptStep::Kind::FailStream:
                ++next_;
                ended_ = true;
                throw PhotogrammetryError(step.failure);
            case ScriptStep::Kind::Gate: {
                std::shared_ptr<ScriptGate> gate = step.gate;
                lock.unlock();
                bool goOn = gate->ReachAndWait(deadline);
                lock.lock();
                if (!goOn) {
                    return Next::TimedOut;
                }
                ++next_;
                break;
            }
            case ScriptStep::Kind::UntilCancelled:
                if (!cancelled_.wait_until(lock, cap, [this] { return cancels_.load() > 0; }) &&
                    Clock::now() >= deadline) {
                    return Next::TimedOut;
                }
                ++next_;
                output = PhotogrammetryOutput::Simple(OutputKind::ProcessingCancelled);
                return Next::Output;
            case ScriptStep::Kind::Hang:
                cancelled_.wait_until(lock, cap, [] { return false; });
                if (Clock::now() >= deadline) {
                    return Next::TimedOut;
                }
                ++next_;
                break;
            case ScriptStep::Kind::WriteModel:
                ++next_;
                if (!requests_.empty()) {
                    PlaceholderAsset().Export(requests_[0].url);
                }
                break;
        }
    }
    ended_ = true;
    return Next::Ended;
}

std::shared_ptr<PhotogrammetrySession> ScriptedEngine::create(const std::filesystem::path& input,
                                                              const Configuration& configuration) {
    if (createGate) {
        createGate->ReachAndWait(std::chrono::steady_clock::now() + std::chrono::seconds(10));
    }
    std::lock_guard lock(mutex_);
    Creation creation{.input = input, .configuration = configuration};
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(input)) {
        entries.push_back(entry.path());
    }
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) {
        creation.stagedNames.push_back(entry.filename().string());
        std::error_code error;
        creation.stagedTargets.push_back(std::filesystem::read_symlink(entry, error));
    }
    if (watchOutput) {
        creation.outputExisted = std::filesystem::exists(std::filesystem::symlink_status(*watchOutput));
    }
    creations_.push_back(creation);
    if (createFailure) {
        throw PhotogrammetryError(*createFailure);
    }
    last_ = std::make_shared<ScriptedSession>(script, processFailure);
    return last_;
}

std::vector<ScriptedEngine::Creation> ScriptedEngine::Creations() const {
    std::lock_guard lock(mutex_);
    return creations_;
}

std::shared_ptr<ScriptedSession> ScriptedEngine::LastSession() const {
    std::lock_guard lock(mutex_);
    return last_;
}

}  // namespace Meshfold
