#pragma once

#include "base/coord/CancellationToken.hpp"

namespace Lumiqhost::Canon::Events::Download {

// The download loop: takes the queued files one at a time, in order, and brings each to the disk.
// ProcessDownloadsAsync runs on the download worker's thread until its token is cancelled, which it
// reports with OperationCanceledException; a failing download is logged and the next one taken.
class ICanonDownloadProcessor {
  public:
    virtual ~ICanonDownloadProcessor() = default;

    virtual void ProcessDownloadsAsync(const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Canon::Events::Download
