#pragma once
// An engine for tests that plays a script. Each session created by it plays the engine's current
// script once process() has been called: emitting outputs, failing its stream, waiting at gates
// that the test releases, waiting for a cancel, hanging (for bounded-wait tests) or writing the
// placeholder model at the request's path. Switches make it unsupported or make create or process
// fail, or hold create at a gate. It records what it was given: the input folder, the staged entries, the
// configuration, the requests, the cancels.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "photogrammetry/PhotogrammetryEngine.hpp"

namespace Meshfold {

// A point in a script where the session waits until the test releases it (at most 10 s).
class ScriptGate {
  public:
    void Release();
    // Waits until a session has reached the gate; false after `timeout`.
    bool WaitUntilReached(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // For the session: marks the gate reached and waits for the release (at most 10 s) or
    // `deadline`; false when the deadline came first.
    bool ReachAndWait(std::chrono::steady_clock::time_point deadline);

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool released_ = false;
};

struct ScriptStep {
    enum class Kind { Emit, FailStream, Gate, UntilCancelled, Hang, WriteModel };

    Kind kind = Kind::Emit;
    PhotogrammetryOutput output;
    std::string failure;
    std::shared_ptr<ScriptGate> gate;

    static ScriptStep Emit(PhotogrammetryOutput output);
    static ScriptStep Emit(OutputKind kind);
    static ScriptStep FailStream(std::string failure);
    static ScriptStep Gate(std::shared_ptr<ScriptGate> gate);
    // Waits for a cancel (at most 10 s), then emits processingCancelled.
    static ScriptStep UntilCancelled();
    // Never produces anything: each wait ends at its deadline.
    static ScriptStep Hang();
    // Writes the placeholder model at the request's url; emits nothing.
    static ScriptStep WriteModel();
};

class ScriptedSession : public PhotogrammetrySession {
  public:
    ScriptedSession(std::vector<ScriptStep> script, std::optional<std::string> processFailure);

    void process(const std::vector<ModelFileRequest>& requests) override;
    Next nextOutput(PhotogrammetryOutput& output, std::chrono::steady_clock::time_point deadline) override;
    void cancel() override;

    int CancelCount() const { return cancels_.load(); }
    std::vector<ModelFileRequest> Requests() const;
    bool Ended() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable cancelled_;
    std::vector<ScriptStep> script_;
    std::optional<std::string> processFailure_;
    std::vector<ModelFileRequest> requests_;
    size_t next_ = 0;
    bool processed_ = false;
    bool ended_ = false;
    std::atomic<int> cancels_{0};
};

class ScriptedEngine : public PhotogrammetryEngine {
  public:
    struct Creation {
        std::filesystem::path input;
        Configuration configuration;
        std::vector<std::string> stagedNames{};              // sorted by name
        std::vector<std::filesystem::path> stagedTargets{};  // the links' destinations, same order
        bool outputExisted = false;  // something was at the request's output path (see WatchOutput)
    };

    bool isSupported() const override { return supported.load(); }
    std::shared_ptr<PhotogrammetrySession> create(const std::filesystem::path& input,
                                                  const Configuration& configuration) override;

    std::atomic<bool> supported{true};
    std::optional<std::string> createFailure;
    std::optional<std::string> processFailure;
    // When set, create() first waits at this gate (before it records anything).
    std::shared_ptr<ScriptGate> createGate;
    std::vector<ScriptStep> script;
    // When set, each creation records whether something is at this path.
    std::optional<std::filesystem::path> watchOutput;

    std::vector<Creation> Creations() const;
    std::shared_ptr<ScriptedSession> LastSession() const;

  private:
    mutable std::mutex mutex_;
    std::vector<Creation> creations_;
    std::shared_ptr<ScriptedSession> last_;
};

}  // namespace Meshfold
