#include "testing/SimCallLogFile.hpp"

#include <fstream>
#include <string_view>

namespace Lumiq::Testing {

namespace {

// The text of the top-level string member `key` of one compact JSON line ("" when absent). The log's
// names and texts carry no escaped quotes in the members read here.
std::string StringMember(std::string_view line, std::string_view key) {
    const std::string marker = "\"" + std::string(key) + "\":\"";
    const std::size_t start = line.find(marker);
    if (start == std::string_view::npos) {
        return {};
    }
    const std::size_t begin = start + marker.size();
    const std::size_t end = line.find('"', begin);
    return std::string(
        line.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
}

}  // namespace

std::vector<SimCallLogLine> SimCallLogFile::Read() const {
    std::vector<SimCallLogLine> lines;
    std::ifstream in(path_);
    std::string line;
    while (std::getline(in, line)) {
        if (in.eof()) {
            break;  // a line still being written
        }
        lines.push_back({StringMember(line, "fn"), StringMember(line, "callback"),
                         StringMember(line, "violation"), line});
    }
    return lines;
}

std::vector<std::string> SimCallLogFile::Calls() const {
    std::vector<std::string> calls;
    for (const SimCallLogLine& line : Read()) {
        if (!line.Fn.empty()) {
            calls.push_back(line.Fn);
        }
    }
    return calls;
}

}  // namespace Lumiq::Testing
