#pragma once

#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace Lumiqhost::Utils {

// Owns an open file descriptor and closes it on every path. The destructor closes quietly: a failure on
// its way is the one to report, and a read-only descriptor loses nothing. Close is for a descriptor that
// was written to: it reports the close's own failure as std::system_error "close <path>". One owner, one
// thread at a time.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);  // see above: nothing this result could add
        }
    }

    int Get() const noexcept { return fd_; }

    void Close(const std::string& path) {
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0) {
            throw std::system_error(errno, std::generic_category(), "close " + path);
        }
    }

  private:
    int fd_;
};

}  // namespace Lumiqhost::Utils
