#include "sdk/EDSDKLib/LazyLibrary.hpp"

#include "sdk/EDSDKLib/NativeLibrary.hpp"

namespace EDSDKLib {

LazyLibrary::~LazyLibrary() {
    NativeLibrary::Close(handle_);
}

void* LazyLibrary::Resolve(const char* name) {
    std::lock_guard lock(mutex_);
    const auto found = functions_.find(name);
    if (found != functions_.end()) {
        return found->second;
    }
    if (handle_ == nullptr) {
        handle_ = NativeLibrary::Open(path_);
    }
    void* address = NativeLibrary::Symbol(handle_, name, path_);
    functions_.emplace(name, address);
    return address;
}

}  // namespace EDSDKLib
