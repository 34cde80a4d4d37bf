#pragma once
// Running a test inside a folder of its own: the process's working directory is changed for the life of
// the object and restored afterwards. The working directory is the process's, so tests that use this run
// one at a time (as ctest runs each test in its own process).

#include <filesystem>

namespace Lumiq::Testing {

// Throws std::filesystem::filesystem_error when `folder` cannot be entered; the destructor restores the
// previous folder and throws nothing.
class ScopedWorkingDirectory {
  public:
    explicit ScopedWorkingDirectory(const std::filesystem::path& folder)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~ScopedWorkingDirectory() {
        std::error_code ignored;  // the previous folder may be gone; nothing better is left to enter
        std::filesystem::current_path(previous_, ignored);
    }
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

  private:
    std::filesystem::path previous_;
};

}  // namespace Lumiq::Testing
