#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace EDSDKLib {

// A library or one of its functions could not be found; the message names the library or the function.
class NativeLibraryException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The platform's dynamic loader, as the SDK boundary uses it. Paths may start with "@executable_path",
// which stands for the folder of the running executable. A system framework path
// ("/System/Library/Frameworks/<Name>.framework/<Name>") that does not exist is looked for in the
// bundle's own Frameworks folder beside the executable's folder instead. A bare name (no '/') is left
// to the loader's search path. Handles are opaque; every function is safe from any thread.
class NativeLibrary {
  public:
    static constexpr std::string_view kExecutablePath = "@executable_path";
    static constexpr std::string_view kSystemFrameworks = "/System/Library/Frameworks/";

    // The folder of the running executable (from /proc/self/exe).
    static std::filesystem::path ExecutableDirectory();
    // The path the loader is given for `path`.
    static std::string ResolvePath(std::string_view path);

    // Null when the library cannot be opened.
    static void* TryOpen(std::string_view path) noexcept;
    // Throws NativeLibraryException "Unable to load library '<path>': <reason>".
    static void* Open(std::string_view path);
    // Null when the library does not export the name.
    static void* TrySymbol(void* handle, const char* name) noexcept;
    // Throws NativeLibraryException "Unable to find an entry point named '<name>' in library '<path>'.".
    static void* Symbol(void* handle, const char* name, std::string_view libraryPath);
    static void Close(void* handle) noexcept;
};

}  // namespace EDSDKLib
