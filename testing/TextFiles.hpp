#pragma once
// Files read back by tests: a whole file as bytes, the names in a folder.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace Lumiq::Testing {

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::set<std::string> FileNames(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

}  // namespace Lumiq::Testing
