#pragma once
// The reconstruction engine as the tool sees it: a session type that may or may not be supported
// on this machine, created with a folder of photos and a configuration, given one model-file
// request, and read through a stream of outputs that always ends after the run has completed,
// failed or been cancelled. Every session is used from two threads (the command loop cancels,
// the processing task reads outputs), so implementations must make these calls thread-safe.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Meshfold {

enum class ModelDetail { Preview, Reduced, Medium, Full, Raw };
enum class FeatureSensitivity { Normal, High };
enum class SampleOrdering { Unordered, Sequential };

const char* ToString(ModelDetail detail);
const char* ToString(FeatureSensitivity sensitivity);
const char* ToString(SampleOrdering ordering);

// The engine's settings; the defaults are the engine's own.
struct Configuration {
    bool isObjectMaskingEnabled = true;
    FeatureSensitivity featureSensitivity = FeatureSensitivity::Normal;
    SampleOrdering sampleOrdering = SampleOrdering::Unordered;

    std::string Describe() const;
};

// The one request kind the tool submits: write the model file at `url`.
struct ModelFileRequest {
    std::filesystem::path url;
    ModelDetail detail = ModelDetail::Full;

    std::string Describe() const;
};

// What the engine tells about its progress, beyond the fraction complete.
struct ProgressInfo {
    std::string processingStage;
    std::optional<double> estimatedRemainingSeconds;

    std::string Describe() const;
};

enum class OutputKind {
    RequestError,
    RequestComplete,
    RequestProgress,
    RequestProgressInfo,
    InvalidSample,
    SkippedSample,
    InputComplete,
    ProcessingComplete,
    ProcessingCancelled,
    AutomaticDownsampling,
    StitchingIncomplete,
    // An output kind the tool does not handle; `otherKind` names it.
    Other,
};

// One engine output. Only the payload fields of its kind are meaningful.
struct PhotogrammetryOutput {
    OutputKind kind = OutputKind::Other;
    ModelFileRequest request;     // the request* kinds
    std::string error;            // RequestError: the error's description
    double fractionComplete = 0;  // RequestProgress
    ProgressInfo progressInfo;    // RequestProgressInfo
    std::int64_t sampleId = 0;    // InvalidSample, SkippedSample
    std::string reason;           // InvalidSample
    std::string otherKind;        // Other

    static PhotogrammetryOutput Simple(OutputKind kind);
    static PhotogrammetryOutput RequestErrorOf(ModelFileRequest request, std::string error);
    static PhotogrammetryOutput RequestCompleteOf(ModelFileRequest request);
    static PhotogrammetryOutput RequestProgressOf(ModelFileRequest request, double fractionComplete);
    static PhotogrammetryOutput RequestProgressInfoOf(ModelFileRequest request, ProgressInfo info);
    static PhotogrammetryOutput InvalidSampleOf(std::int64_t id, std::string reason);
    static PhotogrammetryOutput SkippedSampleOf(std::int64_t id);
    static PhotogrammetryOutput OtherOf(std::string otherKind);

    // A one-line text rendering of the output, its kind and payload.
    std::string Describe() const;
};

// Thrown by the engine for any failure; what() is the engine's description.
class PhotogrammetryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class PhotogrammetrySession {
  public:
    enum class Next { Output, Ended, TimedOut };

    virtual ~PhotogrammetrySession() = default;

    // Starts the run and returns at once; throws PhotogrammetryError when the engine refuses.
    virtual void process(const std::vector<ModelFileRequest>& requests) = 0;

    // Waits for the next output until `deadline`. Returns Output (filled into `output`), Ended once
    // the stream has ended (and on every later call), or TimedOut. Throws PhotogrammetryError when
    // the stream fails; a failed stream has ended.
    virtual Next nextOutput(PhotogrammetryOutput& output, std::chrono::steady_clock::time_point deadline) = 0;

    // Asks the engine to stop the run; may be called at any time, from any thread, any number of
    // times. A running engine then reports ProcessingCancelled and ends its stream.
    virtual void cancel() = 0;
};

class PhotogrammetryEngine {
  public:
    virtual ~PhotogrammetryEngine() = default;

    virtual bool isSupported() const = 0;

    // Creates a session that reads the photos in `input`; throws PhotogrammetryError when the
    // engine refuses the folder or the configuration.
    virtual std::shared_ptr<PhotogrammetrySession> create(const std::filesystem::path& input,
                                                          const Configuration& configuration) = 0;
};

}  // namespace Meshfold
