#include "sdk/EDSDKLib/Utils/PtpCameraDaemonHelper.hpp"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace EDSDKLib::Utils {

namespace {

std::optional<std::string> ReadFirstLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    if (!file || !std::getline(file, line)) {
        return std::nullopt;
    }
    return line;
}

// The process's name and whether it is still alive (not a zombie waiting to be reaped).
bool IsLiveProcessNamed(pid_t pid, std::string_view name) {
    const std::string base = "/proc/" + std::to_string(pid);
    const std::optional<std::string> comm = ReadFirstLine(base + "/comm");
    if (!comm || *comm != name) {
        return false;
    }
    const std::optional<std::string> stat = ReadFirstLine(base + "/stat");
    if (!stat) {
        return false;
    }
    const std::size_t close = stat->rfind(')');
    if (close == std::string::npos || close + 2 >= stat->size()) {
        return false;
    }
    const char state = (*stat)[close + 2];
    return state != 'Z' && state != 'X';
}

class ProcessHandle {
  public:
    explicit ProcessHandle(pid_t pid) : fd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
    ~ProcessHandle() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    int Fd() const noexcept { return fd_; }

  private:
    int fd_;
};

}  // namespace

std::vector<pid_t> PtpCameraDaemonHelper::FindProcessesByName(std::string_view name) {
    std::vector<pid_t> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator entry("/proc", ec), end; !ec && entry != end;
         entry.increment(ec)) {
        const std::string fileName = entry->path().filename().string();
        pid_t pid = 0;
        const auto [rest, error] = std::from_chars(fileName.data(), fileName.data() + fileName.size(), pid);
        if (error != std::errc() || rest != fileName.data() + fileName.size() || pid <= 0) {
            continue;
        }
        if (IsLiveProcessNamed(pid, name)) {
            found.push_back(pid);
        }
    }
    return found;
}

void PtpCameraDaemonHelper::KillDaemon(const Lumiq::Log::Logger& logger) {
    const std::vector<pid_t> processes = FindProcessesByName(kDaemonName);
    if (processes.empty()) {
        logger.Debug("ptpcamerad: not running, nothing to kill");
        return;
    }
    for (const pid_t pid : processes) {
        logger.Information("ptpcamerad: killing PID {Pid} (no wait)", pid);
        const ProcessHandle handle(pid);
        if (handle.Fd() < 0) {
            if (errno == ESRCH) {
                continue;  // already gone
            }
            logger.Warning(
                std::make_exception_ptr(std::system_error(errno, std::generic_category(), "pidfd_open")),
                "ptpcamerad: failed to kill PID {Pid}", pid);
            continue;
        }
        // The handle pins this very process; check that it is still the daemon before signalling it.
        if (!IsLiveProcessNamed(pid, kDaemonName)) {
            continue;
        }
        if (::syscall(SYS_pidfd_send_signal, handle.Fd(), SIGKILL, nullptr, 0) != 0 && errno != ESRCH) {
            logger.Warning(std::make_exception_ptr(
                               std::system_error(errno, std::generic_category(), "pidfd_send_signal")),
                           "ptpcamerad: failed to kill PID {Pid}", pid);
        }
    }
}

}  // namespace EDSDKLib::Utils
