#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sdk/EDSDKLib/Utils/PtpCameraDaemonHelper.hpp"
#include "testing/CapturedLog.hpp"
#include "testing/TempDirectory.hpp"
#include "testing/WaitUntil.hpp"

extern char** environ;

namespace EDSDKLib::Utils {
namespace {

using Lumiq::Log::LogLevel;
using Lumiq::Testing::CapturedLine;
using Lumiq::Testing::CapturedLog;
using Lumiq::Testing::WaitUntil;

// A copy of sleep started under the given name; killed and always reaped when the object goes away.
class DummyProcess {
  public:
    DummyProcess(const std::filesystem::path& folder, const std::string& name) {
        const std::filesystem::path program = folder / name;
        std::filesystem::copy_file("/bin/sleep", program);
        std::string arg0 = program.string();
        std::string arg1 = "30";
        char* argv[] = {arg0.data(), arg1.data(), nullptr};
        if (::posix_spawn(&pid_, arg0.c_str(), nullptr, nullptr, argv, environ) != 0) {
            pid_ = -1;
            return;
        }
        // Wait until the exec has happened and the process carries its new name.
        WaitUntil([&] { return Comm() == name.substr(0, 15); });
    }

    ~DummyProcess() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }

    pid_t Pid() const { return pid_; }

    std::string Comm() const {
        std::ifstream file("/proc/" + std::to_string(pid_) + "/comm");
        std::string line;
        std::getline(file, line);
        return line;
    }

    // The signal that ended the process, 0 when it is still running after the bound.
    int WaitForKillSignal() {
        int status = 0;
        if (!WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; })) {
            return 0;
        }
        reaped_ = true;
        return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }

    bool IsRunning() const {
        int status = 0;
        return ::waitpid(pid_, &status, WNOHANG) == 0;
    }

  private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// One test, so that no other test's dummy daemon is running meanwhile.
TEST(PtpCameraDaemonHelperTest, KillsTheDaemonByExactName) {
    {
        CapturedLog idle;
        PtpCameraDaemonHelper::KillDaemon(idle.Logger());
        EXPECT_EQ(idle.Lines(), (std::vector<CapturedLine>{
                                    {LogLevel::Debug, "ptpcamerad: not running, nothing to kill", false}}));
    }
    Lumiq::Testing::TempDirectory folder;
    DummyProcess daemon(folder.Path(), "ptpcamerad");
    DummyProcess lookalike(folder.Path(), "ptpcameradx");
    ASSERT_GT(daemon.Pid(), 0);
    ASSERT_EQ(daemon.Comm(), "ptpcamerad");
    ASSERT_EQ(lookalike.Comm(), "ptpcameradx");

    const std::vector<pid_t> found = PtpCameraDaemonHelper::FindProcessesByName("ptpcamerad");
    EXPECT_NE(std::find(found.begin(), found.end(), daemon.Pid()), found.end());
    EXPECT_EQ(std::find(found.begin(), found.end(), lookalike.Pid()), found.end());

    CapturedLog log;
    PtpCameraDaemonHelper::KillDaemon(log.Logger());

    // Killed but not yet reaped, it stays listed in /proc as a zombie, which no longer counts as running.
    EXPECT_TRUE(WaitUntil([&] {
        const std::vector<pid_t> after = PtpCameraDaemonHelper::FindProcessesByName("ptpcamerad");
        return std::find(after.begin(), after.end(), daemon.Pid()) == after.end();
    }));
    EXPECT_EQ(daemon.WaitForKillSignal(), SIGKILL);
    EXPECT_TRUE(lookalike.IsRunning());
    const std::vector<CapturedLine> lines = log.Lines();
    const CapturedLine killing{LogLevel::Information,
                               "ptpcamerad: killing PID " + std::to_string(daemon.Pid()) + " (no wait)",
                               false};
    EXPECT_NE(std::find(lines.begin(), lines.end(), killing), lines.end());
    for (const CapturedLine& line : lines) {
        EXPECT_NE(line.level, LogLevel::Warning) << line.message;
    }
}

}  // namespace
}  // namespace EDSDKLib::Utils
