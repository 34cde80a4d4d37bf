#pragma once
// The one folder of a fuzz target whose reader takes only a path: made once per run (mkdtemp, mode 0700)
// on the memory file system at /dev/shm when there is one, so that a save's fsync costs nothing, else in
// the temporary directory; removed with what is in it when the run ends. Each input is written to the
// same file in it, over the previous one. Any failure here is the target's own and aborts.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace Lumiq::Fuzz {

class ScratchFolder {
  public:
    explicit ScratchFolder(std::string_view prefix) {
        std::error_code error;
        std::filesystem::path parent = "/dev/shm";
        if (!std::filesystem::is_directory(parent, error) || ::access(parent.c_str(), W_OK) != 0) {
            parent = std::filesystem::temp_directory_path();
        }
        std::string name = (parent / (std::string(prefix) + ".XXXXXX")).string();
        if (::mkdtemp(name.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        path_ = name;
    }
    ~ScratchFolder() {
        std::error_code error;  // a folder left behind is harmless: it is under the temporary folders
        std::filesystem::remove_all(path_, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Writes `bytes` as the whole content of `name` in the folder (created, or emptied first).
    void Write(const std::string& name, std::string_view bytes) const {
        const std::string file = (path_ / name).string();
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            std::perror(file.c_str());
            std::abort();
        }
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                std::perror(file.c_str());
                std::abort();
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        if (::close(fd) != 0) {
            std::perror(file.c_str());
            std::abort();
        }
    }

  private:
    std::filesystem::path path_;
};

}  // namespace Lumiq::Fuzz
