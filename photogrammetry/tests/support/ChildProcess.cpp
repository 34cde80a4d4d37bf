#include "photogrammetry/tests/support/ChildProcess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string_view>
#include <system_error>

extern char** environ;

namespace Meshfold::Testing {

namespace {

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& environment) {
    int in[2];
    int out[2];
    int err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    // The given entries replace inherited ones of the same name: a program reads the first.
    std::vector<std::string> env = environment;
    auto given = [&environment](std::string_view entry) {
        std::string_view name = entry.substr(0, entry.find('='));
        return std::any_of(environment.begin(), environment.end(), [name](std::string_view added) {
            return added.substr(0, added.find('=')) == name;
        });
    };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!given(*entry)) {
            env.emplace_back(*entry);
        }
    }
    std::vector<char*> envp;
    for (auto& entry : env) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};

    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::system_error(errno, std::generic_category(), "fork");
    }
    if (pid_ == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::execve(path.c_str(), argv, envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    input_ = in[1];
    output_ = out[0];
    error_ = err[0];
}

ChildProcess::~ChildProcess() {
    if (!reaped_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    for (int fd : {input_, output_, error_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void ChildProcess::WriteInput(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::write(input_, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            throw std::system_error(errno, std::generic_category(), "write to child");
        }
        done += static_cast<size_t>(written);
    }
}

void ChildProcess::CloseInput() {
    if (input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
    Clock::time_point deadline = Clock::now() + timeout;
    while (true) {
        size_t newline = outputBuffer_.find('\n');
        if (newline != std::string::npos) {
            std::string line = outputBuffer_.substr(0, newline);
            outputBuffer_.erase(0, newline + 1);
            return line;
        }
        pollfd ready{.fd = output_, .events = POLLIN, .revents = 0};
        int count = ::poll(&ready, 1, RemainingMs(deadline));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return std::nullopt;
        }
        char chunk[4096];
        ssize_t got = ::read(output_, chunk, sizeof chunk);
        if (got <= 0) {
            return std::nullopt;
        }
        outputBuffer_.append(chunk, static_cast<size_t>(got));
    }
}

std::string ChildProcess::ReadError(std::chrono::milliseconds timeout) {
    std::string text;
    Clock::time_point deadline = Clock::now() + timeout;
    while (true) {
        pollfd ready{.fd = error_, .events = POLLIN, .revents = 0};
        int count = ::poll(&ready, 1, RemainingMs(deadline));
        if (count <= 0) {
            return text;
        }
        char chunk[4096];
        ssize_t got = ::read(error_, chunk, sizeof chunk);
        if (got <= 0) {
            return text;
        }
        text.append(chunk, static_cast<size_t>(got));
    }
}

bool ChildProcess::Running() {
    if (reaped_) {
        return false;
    }
    int status = 0;
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
        reaped_ = true;
        return false;
    }
    return true;
}

}  // namespace Meshfold::Testing
