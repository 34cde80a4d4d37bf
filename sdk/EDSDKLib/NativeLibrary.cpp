#include "sdk/EDSDKLib/NativeLibrary.hpp"

#include <dlfcn.h>

#include <system_error>

namespace EDSDKLib {

std::filesystem::path NativeLibrary::ExecutableDirectory() {
    std::error_code ec;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return std::filesystem::current_path(ec);
    }
    return executable.parent_path();
}

std::string NativeLibrary::ResolvePath(std::string_view path) {
    if (path.substr(0, kExecutablePath.size()) == kExecutablePath) {
        return ExecutableDirectory().string() + std::string(path.substr(kExecutablePath.size()));
    }
    if (path.substr(0, kSystemFrameworks.size()) == kSystemFrameworks) {
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::path(path), ec)) {
            return ExecutableDirectory().string() + "/../Frameworks/" +
                   std::string(path.substr(kSystemFrameworks.size()));
        }
    }
    return std::string(path);
}

void* NativeLibrary::TryOpen(std::string_view path) noexcept {
    try {
        const std::string resolved = ResolvePath(path);
        return ::dlopen(resolved.c_str(), RTLD_NOW | RTLD_LOCAL);
    } catch (...) {
        return nullptr;
    }
}

void* NativeLibrary::Open(std::string_view path) {
    const std::string resolved = ResolvePath(path);
    void* handle = ::dlopen(resolved.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        throw NativeLibraryException("Unable to load library '" + std::string(path) +
                                     "': " + (reason != nullptr ? reason : "unknown reason"));
    }
    return handle;
}

void* NativeLibrary::TrySymbol(void* handle, const char* name) noexcept {
    if (handle == nullptr) {
        return nullptr;
    }
    return ::dlsym(handle, name);
}

void* NativeLibrary::Symbol(void* handle, const char* name, std::string_view libraryPath) {
    void* address = TrySymbol(handle, name);
    if (address == nullptr) {
        throw NativeLibraryException("Unable to find an entry point named '" + std::string(name) +
                                     "' in library '" + std::string(libraryPath) + "'.");
    }
    return address;
}

void NativeLibrary::Close(void* handle) noexcept {
    if (handle != nullptr) {
        ::dlclose(handle);
    }
}

}  // namespace EDSDKLib
