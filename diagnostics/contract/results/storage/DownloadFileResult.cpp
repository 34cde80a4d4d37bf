#include "diagnostics/contract/results/storage/DownloadFileResult.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Storage {

DownloadFileResult::DownloadFileResult(std::string volumeName, std::string fileName, std::int64_t sizeBytes,
                                       std::int64_t durationMs, double throughputMiBps, std::string localPath)
    : fields_{std::move(volumeName), std::move(fileName), sizeBytes, durationMs,
              throughputMiBps,       std::move(localPath)} {}

const Lumiq::Json::JsonObjectSchema<DownloadFileResult::Fields>& DownloadFileResult::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Storage.DownloadFileResult", "DownloadFileResult", true,
        {
            MemberField<&Fields::VolumeName>("volumeName"),
            MemberField<&Fields::FileName>("fileName"),
            MemberField<&Fields::SizeBytes>("sizeBytes"),
            MemberField<&Fields::DurationMs>("durationMs"),
            MemberField<&Fields::ThroughputMiBps>("throughputMiBps"),
            MemberField<&Fields::LocalPath>("localPath"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Storage
