#pragma once
// A whole file read into memory, two ways. ReadWholeFile is for files the program's own user names (a
// settings file, a library beside the executable): it follows links and blocks like any stream read.
// ReadRegularFile is for files another process may have put in a shared place: opened without blocking
// (a FIFO or a device never holds the caller up), only a regular file, at most a given size, and, when
// asked, never through a link. Any thread; nothing is kept between calls.
#include <cstddef>
#include <filesystem>
#include <string>

namespace Lumiq::Text {

// The bytes of the file at `path`, as they are. Throws std::system_error "cannot open <path>" with the
// errno when it cannot be opened; a read that fails (a folder at the path, an I/O error) throws the
// stream's own std::ios_base::failure, a std::system_error too, whose text ends with the errno's.
std::string ReadWholeFile(const std::filesystem::path& path);

enum class LinkPolicy {
    Follow,
    Refuse,  // a link at the path itself fails the open (ELOOP)
};

// What ReadRegularFile got: the bytes, or the step that stopped it. Never thrown; each caller words its
// own failure.
struct RegularFileText {
    enum class Failure {
        None,
        Open,            // `error`: the open's errno
        Stat,            // `error`: the fstat's errno
        NotRegularFile,  // a folder, FIFO, device or socket
        TooLarge,        // more than the limit, before the read or while it went on
        Read,            // `error`: the read's errno
    };

    std::string text;
    Failure failure = Failure::None;
    int error = 0;
};

// The whole file at `path` when it is a regular file of at most `maxBytes`; see RegularFileText. Throws
// only std::bad_alloc.
RegularFileText ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes, LinkPolicy links);

}  // namespace Lumiq::Text
