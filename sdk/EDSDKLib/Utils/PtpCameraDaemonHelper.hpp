#pragma once

#include <sys/types.h>
#include <string_view>
#include <vector>

#include "base/log/Logger.hpp"

namespace EDSDKLib::Utils {

// Stops the system's camera daemon, which would otherwise hold the cameras. Processes are found by exact
// name in /proc; each is killed through a process handle taken before its name is checked again, so a
// recycled process id is never hit. Failures are logged, never raised.
class PtpCameraDaemonHelper {
  public:
    static constexpr std::string_view kDaemonName = "ptpcamerad";

    // Kills every running "ptpcamerad" at once (SIGKILL) without waiting for it to end.
    static void KillDaemon(const Lumiq::Log::Logger& logger);

    // Live (not yet exited) processes whose name is exactly `name`, in /proc order.
    static std::vector<pid_t> FindProcessesByName(std::string_view name);
};

}  // namespace EDSDKLib::Utils
