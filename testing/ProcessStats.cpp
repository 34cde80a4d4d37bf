#include "testing/ProcessStats.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Lumiq::Testing {
namespace {

// Calls `use` with the first line of `file` of each of the process's threads; threads that end
// while the list is read are skipped.
template <typename Use>
void ForEachThreadLine(pid_t pid, const char* file, Use use) {
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / file);
        std::string line;
        if (in && std::getline(in, line)) {
            use(line);
        }
    }
}

}  // namespace

std::chrono::nanoseconds ProcessStats::CpuTime(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!stat || !std::getline(stat, text)) {
        throw std::runtime_error("cannot read /proc/" + std::to_string(pid) + "/stat");
    }
    // The name field is in parentheses and may hold blanks: count the fields after its closing one.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    for (int number = 3; fields >> field; ++number) {
        if (number == 14) {
            utime = std::stoll(field);
        } else if (number == 15) {
            stime = std::stoll(field);
            break;
        }
    }
    const long ticks = ::sysconf(_SC_CLK_TCK);
    return std::chrono::nanoseconds((utime + stime) * 1'000'000'000LL / ticks);
}

std::vector<std::string> ProcessStats::ThreadNames(pid_t pid) {
    std::vector<std::string> names;
    ForEachThreadLine(pid, "comm", [&names](const std::string& name) { names.push_back(name); });
    return names;
}

std::vector<char> ProcessStats::ThreadStates(pid_t pid, const std::string& name) {
    std::vector<char> states;
    ForEachThreadLine(pid, "stat", [&states, &name](const std::string& text) {
        // "tid (name) state ...": the name may hold blanks and parentheses, so the last ')' ends it.
        const std::size_t open = text.find('(');
        const std::size_t close = text.rfind(')');
        if (open != std::string::npos && close != std::string::npos && close + 2 < text.size() &&
            text.compare(open + 1, close - open - 1, name) == 0) {
            states.push_back(text[close + 2]);
        }
    });
    return states;
}

}  // namespace Lumiq::Testing
