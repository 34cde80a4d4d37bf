#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/results/common/IDiagnosticsApiResult.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::Storage {

// Result of "download_file": the source volume, the requested file name, bytes,
// duration (ms, at least 1), throughput in MiB/s (0 for an empty file) and the
// local copy's full path.
// A method result: written as the "result" of a response envelope.
class DownloadFileResult final : public Results::Common::IDiagnosticsApiResult {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::string VolumeName{};
        std::string FileName{};
        std::int64_t SizeBytes{};
        std::int64_t DurationMs{};
        double ThroughputMiBps{};
        std::string LocalPath{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    DownloadFileResult() = default;
    DownloadFileResult(std::string volumeName, std::string fileName, std::int64_t sizeBytes,
                       std::int64_t durationMs, double throughputMiBps, std::string localPath);
    explicit DownloadFileResult(Fields fields) : fields_(std::move(fields)) {}

    const std::string& VolumeName() const { return fields_.VolumeName; }
    const std::string& FileName() const { return fields_.FileName; }
    std::int64_t SizeBytes() const { return fields_.SizeBytes; }
    std::int64_t DurationMs() const { return fields_.DurationMs; }
    double ThroughputMiBps() const { return fields_.ThroughputMiBps; }
    const std::string& LocalPath() const { return fields_.LocalPath; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const DownloadFileResult& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Storage
