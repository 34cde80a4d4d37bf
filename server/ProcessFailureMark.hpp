#pragma once

#include "base/host/ProcessFailureMark.hpp"

namespace Lumiqhost {

// The server's name for the process-wide failure mark (kept below the server so that the main loop and
// the host can set it too).
using ProcessFailureMark = Lumiq::Host::ProcessFailureMark;

}  // namespace Lumiqhost
