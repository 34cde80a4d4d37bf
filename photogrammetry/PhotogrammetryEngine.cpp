#include "photogrammetry/PhotogrammetryEngine.hpp"

#include <fmt/format.h>

#include <utility>

namespace Meshfold {

const char* ToString(ModelDetail detail) {
    switch (detail) {
        case ModelDetail::Preview:
            return "preview";
        case ModelDetail::Reduced:
            return "reduced";
        case ModelDetail::Medium:
            return "medium";
        case ModelDetail::Full:
            return "full";
        case ModelDetail::Raw:
            return "raw";
    }
    return "unknown";
}

const char* ToString(FeatureSensitivity sensitivity) {
    return sensitivity == FeatureSensitivity::High ? "high" : "normal";
}

const char* ToString(SampleOrdering ordering) {
    return ordering == SampleOrdering::Sequential ? "sequential" : "unordered";
}

std::string Configuration::Describe() const {
    return fmt::format(
        "Configuration(isObjectMaskingEnabled: {}, featureSensitivity: {}, sampleOrdering: {})",
        isObjectMaskingEnabled, ToString(featureSensitivity), ToString(sampleOrdering));
}

std::string ModelFileRequest::Describe() const {
    return fmt::format("modelFile(url: {}, detail: {})", url.string(), ToString(detail));
}

std::string ProgressInfo::Describe() const {
    std::string remaining =
        estimatedRemainingSeconds ? fmt::format("{}s", *estimatedRemainingSeconds) : "unknown";
    return fmt::format("ProgressInfo(processingStage: {}, estimatedRemainingTime: {})", processingStage,
                       remaining);
}

PhotogrammetryOutput PhotogrammetryOutput::Simple(OutputKind kind) {
    PhotogrammetryOutput output;
    output.kind = kind;
    return output;
}

PhotogrammetryOutput PhotogrammetryOutput::RequestErrorOf(ModelFileRequest request, std::string error) {
    PhotogrammetryOutput output = Simple(OutputKind::RequestError);
    output.request = std::move(request);
    output.error = std::move(error);
    return output;
}

PhotogrammetryOutput PhotogrammetryOutput::RequestCompleteOf(ModelFileRequest request) {
    PhotogrammetryOutput output = Simple(OutputKind::RequestComplete);
    output.request = std::move(request);
    return output;
}

PhotogrammetryOutput PhotogrammetryOutput::RequestProgressOf(ModelFileRequest request,
                                                             double fractionComplete) {
    PhotogrammetryOutput output = Simple(OutputKind::RequestProgress);
    output.request = std::move(request);
    output.fractionComplete = fractionComplete;
    return output;
}

PhotogrammetryOutput PhotogrammetryOutput::RequestProgressInfoOf(ModelFileRequest request,
                                                                 ProgressInfo info) {
    PhotogrammetryOutput output = Simple(OutputKind::RequestProgressInfo);
    output.request = std::move(request);
    output.progressInfo = std::move(info);
    return output;
}

PhotogrammetryOutput PhotogrammetryOutput::InvalidSampleOf(std::int64_t id, std::string reason) {
    PhotogrammetryOutput output = Simple(OutputKind::InvalidSample);
    output.sampleId = id;
    output.reason = std::move(reason);
    return output;
}

PhotogrammetryOutput PhotogrammetryOutput::SkippedSampleOf(std::int64_t id) {
    PhotogrammetryOutput output = Simple(OutputKind::SkippedSample);
    output.sampleId = id;
    return output;
}

PhotogrammetryOutput PhotogrammetryOutput::OtherOf(std::string otherKind) {
    PhotogrammetryOutput output = Simple(OutputKind::Other);
    output.otherKind = std::move(otherKind);
    return output;
}

std::string PhotogrammetryOutput::Describe() const {
    switch (kind) {
        case OutputKind::RequestError:
            return fmt::format("requestError(request: {}, error: {})", request.Describe(), error);
        case OutputKind::RequestComplete:
            return fmt::format("requestComplete(request: {})", request.Describe());
        case OutputKind::RequestProgress:
            return fmt::format("requestProgress(request: {}, fractionComplete: {})", request.Describe(),
                               fractionComplete);
        case OutputKind::RequestProgressInfo:
            return fmt::format("requestProgressInfo(request: {}, info: {})", request.Describe(),
                               progressInfo.Describe());
        case OutputKind::InvalidSample:
            return fmt::format("invalidSample(id: {}, reason: {})", sampleId, reason);
        case OutputKind::SkippedSample:
            return fmt::format("skippedSample(id: {})", sampleId);
        case OutputKind::InputComplete:
            return "inputComplete";
        case OutputKind::ProcessingComplete:
            return "processingComplete";
        case OutputKind::ProcessingCancelled:
            return "processingCancelled";
        case OutputKind::AutomaticDownsampling:
            return "automaticDownsampling";
        case OutputKind::StitchingIncomplete:
            return "stitchingIncomplete";
        case OutputKind::Other:
            return otherKind;
    }
    return otherKind;
}

}  // namespace Meshfold
