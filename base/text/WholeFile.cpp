/*
 * Reads files into memory by two separate paths: a C++ stream that reports trouble by throwing,
 * and POSIX calls that report it in the returned value. The second path opens first and then
 * judges the open descriptor, so the type check, the size check and the reads all concern the same
 * file even if the path is replaced meanwhile.
 */
#include "base/text/WholeFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/util/FileDescriptor.hpp"

namespace Lumiq::Text {

namespace {

using Failure = RegularFileText::Failure;
using Lumiqhost::Utils::FileDescriptor;

RegularFileText Failed(Failure failure, int error = 0) {
    return RegularFileText{.text = {}, .failure = failure, .error = error};
}

}  // namespace

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
    }
    // A failed read throws from the file buffer itself (std::ios_base::failure), so the stream is never
    // left bad without an exception.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

RegularFileText ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes, LinkPolicy links) {
    const int noFollow = links == LinkPolicy::Refuse ? O_NOFOLLOW : 0;
    // O_NONBLOCK has to be given at the open, because opening a FIFO for reading would otherwise
    // wait for a writer, before fstat could turn it down.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | noFollow));
    if (file.Get() < 0) {
        return Failed(Failure::Open, errno);
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        return Failed(Failure::Stat, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return Failed(Failure::NotRegularFile);
    }
    // Spares reading a file already known to be too large; the loop still has to count, as the
    // size can change afterwards.
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        return Failed(Failure::TooLarge);
    }
    RegularFileText read;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(file.Get(), buffer, sizeof buffer);
        // A signal interrupted the read before any byte arrived, so it is simply tried again.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            // Returns a fresh result, so the bytes read so far are dropped and no caller sees half
            // a file.
            return Failed(Failure::Read, errno);
        }
        if (count == 0) {
            return read;
        }
        // Checked before the append, so `text` never holds more than `maxBytes`. A file of exactly
        // `maxBytes` passes, and the next read returns 0.
        if (read.text.size() + static_cast<std::size_t>(count) > maxBytes) {
            return Failed(Failure::TooLarge);  // it grew while being read
        }
        read.text.append(buffer, static_cast<std::size_t>(count));
    }
}

}  // namespace Lumiq::Text
